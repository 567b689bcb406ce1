/*
 * Wraps libxml2: XmlDocument owns one xmlDoc and frees it on destruction, while XmlElement is a
 * bare node pointer that reads and edits elements of that document. Create and Parse first run the
 * library's one-time setup. Create, Parse and SaveIndented each keep an ErrorCollector on the
 * stack for the whole library call, so the thread's error callbacks point at it only meanwhile and
 * are restored afterwards. Writes check names and text before the library sees them and report
 * refusal as false or an empty view; reads give an optional, an empty view or the caller's
 * default. Number texts are converted by hand, not by the library.
 */
#include "engine/project/XmlDocument.h"

#include "base/TextHelpers.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <climits>
#include <mutex>

namespace mirsand {

namespace {

// The pointer is valid only while the string lives unchanged, which is why callers first copy a
// string_view into a named std::string.
const xmlChar *XmlChars(const std::string &text)
{
    return reinterpret_cast<const xmlChar *>(text.c_str());
}

void InitLibrary()
{
    // The library's global tables must be set up once, before any thread uses it.
    static std::once_flag once;
    // call_once also makes concurrent first callers wait until setup has finished.
    std::call_once(once, [] { xmlInitParser(); });
}

bool IsElement(const xmlNode *node)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}

bool IsXmlName(const std::string &name)
{
    // With space 0, xmlValidateName returns 0 only for a valid XML name: "Setting" passes, "1x"
    // and "a b" do not; the empty check comes first.
    return !name.empty() && xmlValidateName(XmlChars(name), 0) == 0;
}

// Diverts the calling thread's library error channels into a list for as long as it lives, so
// nothing reaches standard error. The library keeps these channels per thread.
class ErrorCollector
{
public:
    // Saving all four previous globals lets the destructor restore exactly what was installed
    // before, including another collector's, so collectors nest.
    ErrorCollector()
        : m_previousStructured(xmlStructuredError)
        , m_previousStructuredContext(xmlStructuredErrorContext)
        , m_previousGeneric(xmlGenericError)
        , m_previousGenericContext(xmlGenericErrorContext)
    {
        xmlSetStructuredErrorFunc(this, &ErrorCollector::Collect);
        // Generic messages are dropped rather than collected; only structured errors count toward
        // Failed.
        xmlSetGenericErrorFunc(nullptr, &ErrorCollector::Ignore);
    }
    ~ErrorCollector()
    {
        xmlSetStructuredErrorFunc(m_previousStructuredContext, m_previousStructured);
        xmlSetGenericErrorFunc(m_previousGenericContext, m_previousGeneric);
    }
    // Copying is deleted because each copy's destructor would restore the handlers again, and the
    // installed context is this very object.
    ErrorCollector(const ErrorCollector &) = delete;
    ErrorCollector &operator=(const ErrorCollector &) = delete;

    // Errors fail the document; of the warnings only an entity nobody declared does (it can
    // only be a warning when the document names an external subset we refuse to load).
    bool Failed() const { return m_failed; }

    // Appends after whatever the list already holds; with no list the messages are discarded, and
    // the internal list is emptied either way.
    void MoveTo(std::vector<XmlDiagnostic> *diagnostics)
    {
        if (diagnostics != nullptr) {
            for (auto &item : m_diagnostics)
                diagnostics->push_back(std::move(item));
        }
        m_diagnostics.clear();
    }

private:
    static void Collect(void *context, xmlErrorPtr error)
    {
        auto *self = static_cast<ErrorCollector *>(context);
        if (error == nullptr)
            return;
        // Both XML_ERR_ERROR and XML_ERR_FATAL reach this threshold.
        if (error->level >= XML_ERR_ERROR || error->code == XML_WAR_UNDECLARED_ENTITY)
            self->m_failed = true;
        // The message may be null; trailing line ends are stripped, so "text\n" is stored as
        // "text".
        std::string message = error->message != nullptr ? error->message : "";
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
        self->m_diagnostics.push_back({error->line, error->code, std::move(message)});
    }
    // Matches the variadic generic callback signature and does nothing.
    static void Ignore(void *, const char *, ...) {}

    xmlStructuredErrorFunc m_previousStructured;
    void *m_previousStructuredContext;
    xmlGenericErrorFunc m_previousGeneric;
    void *m_previousGenericContext;
    std::vector<XmlDiagnostic> m_diagnostics;
    bool m_failed = false;
};

// These deleters let unique_ptr free library objects with the library's own functions on every
// return path, early ones included.
struct ParserContextDeleter
{
    void operator()(xmlParserCtxt *context) const { xmlFreeParserCtxt(context); }
};
struct DocDeleter
{
    void operator()(xmlDoc *doc) const { xmlFreeDoc(doc); }
};
struct BufferDeleter
{
    void operator()(xmlBuffer *buffer) const { xmlBufferFree(buffer); }
};
struct CharsDeleter
{
    void operator()(xmlChar *chars) const { xmlFree(chars); }
};

// Only spaces and tabs are trimmed: " 42\t" gives "42", but "42\n" keeps its line feed and then
// fails as a non-digit.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Digits only, at most limit; nothing on any other character or overflow.
std::optional<uint64_t> ConvertDigits(std::string_view digits, uint64_t limit)
{
    // Empty text gives nothing, and so does a lone "+" or "-" once the sign has been removed.
    if (digits.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        // Checking after every digit keeps value at most limit before the next multiply, so with a
        // 32-bit limit it cannot overflow 64 bits; with limit UINT32_MAX, "4294967295" passes,
        // "4294967296" fails at its tenth digit, and "007" gives 7.
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

} // namespace

bool IsXmlText(std::string_view text)
{
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        if (!DecodeUtf8(text, pos, cp))
            return false;
        // The ranges leave out the other C0 controls, the surrogates U+D800..U+DFFF and
        // U+FFFE/U+FFFF; a byte 0x01 decodes to U+0001 and fails.
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                             (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!allowed)
            return false;
    }
    return true;
}

std::optional<uint32_t> ConvertToUnsigned(std::string_view text)
{
    text = TrimBlanks(text);
    // Only "+" is accepted here, so "-0" and "-1" give nothing rather than wrapping.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto value = ConvertDigits(text, UINT32_MAX);
    if (!value)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

std::optional<int32_t> ConvertToSigned(std::string_view text)
{
    text = TrimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The magnitude may reach 2^31 only when negative: "-2147483648" converts, "2147483648" does
    // not.
    const uint64_t limit = negative ? uint64_t{INT32_MAX} + 1 : uint64_t{INT32_MAX};
    const auto magnitude = ConvertDigits(text, limit);
    if (!magnitude)
        return std::nullopt;
    // Negating in 64 bits keeps -2^31 exact before the narrowing cast, which then always fits.
    const int64_t value =
        negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
    return static_cast<int32_t>(value);
}

// ---- XmlElement ----

std::string XmlElement::Name() const
{
    if (m_node == nullptr || m_node->name == nullptr)
        return {};
    std::string name;
    // A prefixed element reads as "x:Setting", which never equals "Setting" in the child lookups
    // below.
    if (m_node->ns != nullptr && m_node->ns->prefix != nullptr) {
        name = reinterpret_cast<const char *>(m_node->ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char *>(m_node->name);
    return name;
}

std::optional<std::string> XmlElement::Attribute(std::string_view name) const
{
    if (m_node == nullptr)
        return std::nullopt;
    const std::string attributeName(name);
    // Also finds a default the document's own internal subset gives the attribute.
    std::unique_ptr<xmlChar, CharsDeleter> value(xmlGetNoNsProp(m_node, XmlChars(attributeName)));
    if (!value)
        return std::nullopt;
    return std::string(reinterpret_cast<const char *>(value.get()));
}

std::vector<std::string> XmlElement::AttributeNames() const
{
    std::vector<std::string> names;
    if (m_node == nullptr)
        return names;
    for (const xmlAttr *attribute = m_node->properties; attribute; attribute = attribute->next) {
        // Namespaced attributes are skipped, matching Attribute, which reads only attributes
        // without a namespace.
        if (attribute->ns == nullptr)
            names.emplace_back(reinterpret_cast<const char *>(attribute->name));
    }
    return names;
}

bool XmlElement::SetAttribute(std::string_view name, std::string_view value)
{
    const std::string attributeName(name);
    // Both checks come before the library call, which is what leaves the element unchanged on
    // refusal.
    if (m_node == nullptr || !IsXmlName(attributeName) || !IsXmlText(value))
        return false;
    const std::string text(value);
    // The value goes in as one text node: the serialiser escapes "&", "<", quotes, tabs and
    // line ends, so the reader gets the same characters back.
    return xmlSetNsProp(m_node, nullptr, XmlChars(attributeName), XmlChars(text)) != nullptr;
}

XmlElement XmlElement::AppendElement(std::string_view name)
{
    const std::string elementName(name);
    if (m_node == nullptr || !IsXmlName(elementName))
        return {};
    xmlNode *child = xmlNewDocNode(m_node->doc, nullptr, XmlChars(elementName), nullptr);
    if (child == nullptr)
        return {};
    // A child that could not be attached belongs to nobody, so it is freed here.
    if (xmlAddChild(m_node, child) == nullptr) {
        xmlFreeNode(child);
        return {};
    }
    return XmlElement(child);
}

XmlElement XmlElement::FirstChildElement(std::string_view name) const
{
    if (m_node == nullptr)
        return {};
    for (xmlNode *child = m_node->children; child != nullptr; child = child->next) {
        // Matching is exact on the qualified name that Name() builds.
        if (IsElement(child) && XmlElement(child).Name() == name)
            return XmlElement(child);
    }
    return {};
}

std::vector<XmlElement> XmlElement::ChildElements(std::string_view name) const
{
    std::vector<XmlElement> found;
    if (m_node == nullptr)
        return found;
    for (xmlNode *child = m_node->children; child != nullptr; child = child->next) {
        if (IsElement(child) && XmlElement(child).Name() == name)
            found.push_back(XmlElement(child));
    }
    return found;
}

std::vector<XmlElement> XmlElement::SelectElements(std::string_view path) const
{
    std::vector<XmlElement> current;
    if (m_node == nullptr)
        return current;
    current.push_back(*this);
    while (!current.empty()) {
        // For "FileRename/Rename" the first pass collects every FileRename child and the second
        // every Rename child of those; the loop also stops as soon as a pass finds nothing.
        const size_t slash = path.find('/');
        const std::string_view step = path.substr(0, slash);
        std::vector<XmlElement> next;
        for (const XmlElement &element : current) {
            for (XmlElement &child : element.ChildElements(step))
                next.push_back(child);
        }
        current = std::move(next);
        if (slash == std::string_view::npos)
            break;
        path.remove_prefix(slash + 1);
    }
    return current;
}

// ---- XmlDocument ----

std::unique_ptr<XmlDocument> XmlDocument::Create()
{
    InitLibrary();
    ErrorCollector errors;
    // The collector silences any library message here; nothing is reported, and a failure just
    // gives null.
    xmlDoc *doc = xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
    if (doc == nullptr)
        return nullptr;
    return std::unique_ptr<XmlDocument>(new XmlDocument(doc));
}

std::unique_ptr<XmlDocument> XmlDocument::Parse(std::string_view bytes,
                                                std::vector<XmlDiagnostic> *diagnostics,
                                                bool *libraryFailure)
{
    InitLibrary();
    if (libraryFailure != nullptr)
        *libraryFailure = false;
    // xmlCtxtReadMemory takes the size as int, so larger input is refused before the cast.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        if (diagnostics != nullptr)
            diagnostics->push_back({0, 0, "document too large"});
        return nullptr;
    }
    ErrorCollector errors;
    std::unique_ptr<xmlParserCtxt, ParserContextDeleter> context(xmlNewParserCtxt());
    if (!context) {
        if (libraryFailure != nullptr)
            *libraryFailure = true;
        return nullptr;
    }
    // No XML_PARSE_NOENT (entities stay references in the tree, expanded only when an
    // attribute is read, under the library's amplification limits), no XML_PARSE_DTDLOAD or
    // XML_PARSE_DTDVALID (an external subset is never fetched), no network.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocDeleter> doc(xmlCtxtReadMemory(
        context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
    // A document object alone is not enough: the context must still mark it well-formed, no
    // collected message may have failed it, and it must have a root element.
    const bool wellFormed = doc && context->wellFormed != 0 && !errors.Failed() &&
                            xmlDocGetRootElement(doc.get()) != nullptr;
    // Diagnostics are handed over on success too, so warnings reach the caller along with a good
    // document.
    errors.MoveTo(diagnostics);
    if (!wellFormed)
        return nullptr;
    // release hands the xmlDoc to XmlDocument, whose destructor frees it.
    return std::unique_ptr<XmlDocument>(new XmlDocument(doc.release()));
}

XmlDocument::~XmlDocument()
{
    xmlFreeDoc(m_doc);
}

XmlElement XmlDocument::DocumentElement() const
{
    return XmlElement(xmlDocGetRootElement(m_doc));
}

XmlElement XmlDocument::CreateDocumentElement(std::string_view name)
{
    const std::string elementName(name);
    if (!IsXmlName(elementName))
        return {};
    xmlNode *root = xmlNewDocNode(m_doc, nullptr, XmlChars(elementName), nullptr);
    if (root == nullptr)
        return {};
    // The old root, if any, is detached and freed, so views of it or its descendants must not be
    // used after this call.
    xmlNode *previous = xmlDocSetRootElement(m_doc, root);
    if (previous != nullptr) {
        xmlUnlinkNode(previous);
        xmlFreeNode(previous);
    }
    return XmlElement(root);
}

bool XmlDocument::SaveIndented(std::string &out, std::vector<XmlDiagnostic> *diagnostics) const
{
    ErrorCollector errors;
    std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
    if (!buffer)
        return false;
    // XML_SAVE_FORMAT asks for the indented layout, and the output is encoded as UTF-8.
    xmlSaveCtxt *save = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_FORMAT);
    if (save == nullptr)
        return false;
    const long written = xmlSaveDoc(save, m_doc);
    // The save context is closed whatever xmlSaveDoc returned, and the close result also decides
    // success, since closing flushes into the buffer.
    const int closed = xmlSaveClose(save);
    const bool ok = written >= 0 && closed >= 0 && !errors.Failed();
    errors.MoveTo(diagnostics);
    if (!ok)
        return false;
    // out is assigned only here, after every check, which is how it stays unchanged on failure.
    out.assign(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())),
               static_cast<size_t>(xmlBufferLength(buffer.get())));
    return true;
}

// ---- shared DOM operations ----

std::string XmlNodeName(const XmlElement &element)
{
    return element.Name();
}

std::string XmlGetAttributeText(const XmlElement &element, std::string_view name,
                                const std::string &defaultValue)
{
    // A missing attribute gives the default; present text is returned as read, without trimming.
    return element.Attribute(name).value_or(defaultValue);
}

uint32_t XmlGetAttributeUnsigned(const XmlElement &element, std::string_view name,
                                 uint32_t defaultValue)
{
    const auto text = element.Attribute(name);
    if (!text)
        return defaultValue;
    // Both a missing attribute and text that does not convert give the default: " 12 " gives 12,
    // while "12a" and "-3" give defaultValue.
    return ConvertToUnsigned(*text).value_or(defaultValue);
}

int32_t XmlGetAttributeSigned(const XmlElement &element, std::string_view name,
                              int32_t defaultValue)
{
    const auto text = element.Attribute(name);
    if (!text)
        return defaultValue;
    return ConvertToSigned(*text).value_or(defaultValue);
}

bool XmlSetAttributeText(XmlElement &element, std::string_view name, std::string_view value)
{
    return element.SetAttribute(name, value);
}

bool XmlSetSettingUnsigned(XmlElement &element, uint32_t value)
{
    // std::to_string writes plain decimal digits, with a leading "-" for negatives in the signed
    // form, which ConvertToUnsigned and ConvertToSigned read back unchanged.
    return element.SetAttribute("value", std::to_string(value));
}

bool XmlSetSettingSigned(XmlElement &element, int32_t value)
{
    return element.SetAttribute("value", std::to_string(value));
}

} // namespace mirsand
