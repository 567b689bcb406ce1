#pragma once

// The XML document services of the project file: a document made empty or parsed from bytes,
// its elements, their attributes, and indented UTF-8 output. This is exactly what the project
// file writer and readers need, over libxml2; nothing of libxml2 shows outside.
//
// Parsing is locked down: the bytes come from the caller (the library never opens a path), the
// network is off, no DTD is loaded, entities are not substituted into the tree, and every
// diagnostic is collected into the caller's list instead of being printed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace mirsand {

// One message of the XML library about a document it read or wrote.
struct XmlDiagnostic
{
    int line = 0;
    int code = 0;
    std::string message;
};

// A view of one element of an XmlDocument. The document owns the element; a view must not
// outlive it. An empty view (no element) converts to false.
class XmlElement
{
public:
    XmlElement() = default;

    explicit operator bool() const { return m_node != nullptr; }

    // The qualified name ("prefix:local" when the element has a prefix), compared exactly.
    std::string Name() const;

    // The attribute without namespace of exactly this name, entity references expanded;
    // nothing when the element has no such attribute.
    std::optional<std::string> Attribute(std::string_view name) const;
    // The names of the attributes without namespace, in document order.
    std::vector<std::string> AttributeNames() const;
    // Sets (or replaces) an attribute. False when the name is not an XML name or the value
    // cannot stand in an XML 1.0 document (see IsXmlText); the element is then unchanged.
    bool SetAttribute(std::string_view name, std::string_view value);

    // Makes a new element of this name and appends it as the last child; empty on failure.
    XmlElement AppendElement(std::string_view name);

    // Child elements by exact name, in document order.
    XmlElement FirstChildElement(std::string_view name) const;
    std::vector<XmlElement> ChildElements(std::string_view name) const;

    // The elements a path of element names ("FileRename/Rename") reaches below this element,
    // in document order: every step takes all matching children of every element found so far.
    std::vector<XmlElement> SelectElements(std::string_view path) const;

private:
    friend class XmlDocument;
    explicit XmlElement(_xmlNode *node)
        : m_node(node)
    {}

    _xmlNode *m_node = nullptr; // not owned: the document owns its nodes
};

class XmlDocument
{
public:
    // A new empty document; null when the library cannot make one (out of memory).
    static std::unique_ptr<XmlDocument> Create();
    // Parses a whole document from bytes: UTF-8 with or without a byte-order mark, UTF-16 with
    // one, or any encoding the declaration names that the library knows. Null when the bytes
    // are not a well-formed document (or name an entity nobody declared); the reasons are
    // appended to diagnostics when given. libraryFailure, when given, tells a parser that could
    // not start (out of memory) from a document that failed.
    static std::unique_ptr<XmlDocument> Parse(std::string_view bytes,
                                              std::vector<XmlDiagnostic> *diagnostics = nullptr,
                                              bool *libraryFailure = nullptr);

    ~XmlDocument();
    XmlDocument(const XmlDocument &) = delete;
    XmlDocument &operator=(const XmlDocument &) = delete;

    // The root element; empty when the document has none.
    XmlElement DocumentElement() const;
    // Makes a new element and sets it as the root (replacing any root); empty on failure.
    XmlElement CreateDocumentElement(std::string_view name);

    // The document as UTF-8 text with an XML declaration, one element per line, indented by
    // nesting. False (and out unchanged) when the library fails.
    bool SaveIndented(std::string &out, std::vector<XmlDiagnostic> *diagnostics = nullptr) const;

private:
    explicit XmlDocument(_xmlDoc *doc)
        : m_doc(doc)
    {}

    _xmlDoc *m_doc; // owned
};

// True when the text is valid UTF-8 and every character may stand in an XML 1.0 document:
// tab, line feed, carriage return, U+0020..U+D7FF, U+E000..U+FFFD, U+10000..U+10FFFF.
bool IsXmlText(std::string_view text);

// Number conversion of attribute texts: optional blanks around, an optional "+" (or "-" for the
// signed form), then decimal digits; the value must fit 32 bits. Anything else gives nothing.
std::optional<uint32_t> ConvertToUnsigned(std::string_view text);
std::optional<int32_t> ConvertToSigned(std::string_view text);

// The DOM operations the project file writer and readers share.
std::string XmlNodeName(const XmlElement &element); // empty for an empty view
std::string XmlGetAttributeText(const XmlElement &element, std::string_view name,
                                const std::string &defaultValue);
uint32_t XmlGetAttributeUnsigned(const XmlElement &element, std::string_view name,
                                 uint32_t defaultValue);
int32_t XmlGetAttributeSigned(const XmlElement &element, std::string_view name,
                              int32_t defaultValue);
bool XmlSetAttributeText(XmlElement &element, std::string_view name, std::string_view value);
// Set the attribute "value" as decimal text.
bool XmlSetSettingUnsigned(XmlElement &element, uint32_t value);
bool XmlSetSettingSigned(XmlElement &element, int32_t value);

} // namespace mirsand
