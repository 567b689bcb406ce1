#pragma once

// What the main window's status bar shows, as data: the ten parts' widths and layout, the
// contents, colours and tooltips of the server parts, the log link and the session indicator
// with its animation frames, and the actions a click on a part posts. The widget only paints
// these records.

#include "ui/model/commands/ActionId.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirsand {

struct ServerTimeInfo;

// Base widths of the ten parts, pixels. Part 0 takes what is left over.
inline constexpr std::array<int, 10> StatusBarPartWidths = {200, 30, 30, 150, 50,
                                                            50,  50, 40, 40,  20};
inline constexpr int kStatusPartCount = int(StatusBarPartWidths.size());

// The parts with a role of their own.
enum StatusPartIndex : int
{
    kSystemPart = 0,
    kSecurityPart = 1,
    kZoneHintPart = 2,
    kZonePart = 3,
    kMlstPart = 4,
    kMdtmPart = 5,
    kUtf8Part = 6,
    kLogLinkPart = 7,
    kSessionPart = 8,
};

// The picture sets of the status bar, each a row of 16-pixel images.
enum class StatusImages
{
    None,
    Security,       // 0 time-zone hint, 1 unsecure, 2 unsecure but secure offered, 3 secure
    LogLink,        // 0 active, 1 inactive
    SessionsClosed, // 1 image
    SessionsIdle,   // 6 frames
    SessionInUse,   // 2 frames
};
int StatusImageCount(StatusImages images);

enum class StatusAlign
{
    Left,
    Centre,
    Right,
};

// Text colours, 0xRRGGBB.
inline constexpr uint32_t kStatusBlack = 0x000000;
inline constexpr uint32_t kStatusGrey = 0x888888;

struct StatusPart
{
    enum class Kind
    {
        Empty,
        Text,
        Icon,
    };
    Kind kind = Kind::Empty;
    std::string text;
    StatusAlign align = StatusAlign::Left;
    uint32_t colour = kStatusBlack;
    StatusImages images = StatusImages::None;
    int image = 0;
    std::string tooltip; // empty: the part shows none

    bool operator==(const StatusPart &) const = default;
};

StatusPart EmptyPart(std::string tooltip = {});
StatusPart TextPart(std::string text, StatusAlign align, uint32_t colour, std::string tooltip);
StatusPart IconPart(StatusImages images, int image, std::string tooltip);

// Parts 0 to 6 for the server information (none: all empty, without tooltips).
std::array<StatusPart, 7> ServerInfoParts(const ServerTimeInfo *info);

// Part 7 while the "Show FTP Server Log" action is enabled or not.
StatusPart LogLinkPart(bool enabled);

// The session indicator: states 0 (no session connected), 1 (connected, none in use), 2 (a
// session in use). An unknown state shows as 0.
StatusPart SessionPart(int state, int frame);
// Milliseconds between frames; 0: no animation.
int SessionFrameInterval(int state);
// The frame after frame, back to 0 after the last.
int NextSessionFrame(int state, int frame);

// The action a click on the part posts; none for the parts that are not buttons.
std::optional<ActionId> PartClickAction(int part);

// The status bar's borders: around the parts and between two parts.
struct StatusBorders
{
    int horizontal = 0;
    int vertical = 0;
    int spacing = 0;
};

// The right edge of each part for a bar of clientWidth pixels: part 0 takes every pixel the
// others leave over (never fewer than its base width), the others keep their base widths.
std::vector<int> LayoutParts(int clientWidth, const StatusBorders &borders);

} // namespace mirsand
