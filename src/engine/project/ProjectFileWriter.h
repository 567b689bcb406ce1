#pragma once

// Building blocks of SaveProject (ProjectFile.h). Each throws
// ProjectSaveMSXMLParserErrorException when the document refuses the element or the value, so a
// value that cannot be written never turns into a file the reader then refuses.

#include "engine/project/SyncProperties.h"
#include "engine/project/XmlDocument.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mirsand {

struct Project;

// A new Setting element with the attribute name, appended to parent.
XmlElement AppendSetting(XmlElement &parent, std::string_view name);
void AppendSettingText(XmlElement &parent, std::string_view name, std::string_view value);
void AppendSettingUnsigned(XmlElement &parent, std::string_view name, uint32_t value);
void AppendSettingSigned(XmlElement &parent, std::string_view name, int32_t value);

// One Dir or File element {path, sync} appended to the Properties element.
void WriteDirectoryProperty(XmlElement &properties, const std::string &path, SyncMode mode);
void WriteFileProperty(XmlElement &properties, const std::string &path, SyncMode mode);

// The whole project file as indented UTF-8 text, passwords freshly scrambled.
std::string BuildProjectDocument(const Project &project);

} // namespace mirsand
