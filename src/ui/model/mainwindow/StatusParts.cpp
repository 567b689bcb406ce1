/*
 * Builds the main window's status bar model: text and icon parts for the connected server's facts,
 * the log link and the session animation. It also maps a clicked part to an action and lays out
 * the part edges for a given width. ServerInfoParts fills a fixed array of seven indexed by the
 * k...Part constants. The session helpers work together: SessionPart picks the image strip,
 * SessionFrameInterval the animation period, and NextSessionFrame wraps the frame within that
 * strip's count.
 */
#include "ui/model/mainwindow/StatusParts.h"

#include "ui/model/controls/DisplayTexts.h"

#include "engine/server/ServerTimeInfo.h"
#include "ftp/ServerFeatures.h"

#include <algorithm>
#include <numeric>

namespace mirsand {
namespace {

// Plain "MLST" needs all three bits. Example: facts 1 | 4 = 5 lacks size and gives the grey
// "MLST*".
constexpr uint32_t kAllMlstFacts = 1 | 2 | 4; // type, size, modify

} // namespace

// The frame count of each image strip; an icon part's image index must stay below it. The final
// return covers values outside the enum.
int StatusImageCount(StatusImages images)
{
    switch (images) {
    case StatusImages::None:
        return 0;
    case StatusImages::Security:
        return 4;
    case StatusImages::LogLink:
        return 2;
    case StatusImages::SessionsClosed:
        return 1;
    case StatusImages::SessionsIdle:
        return 6;
    case StatusImages::SessionInUse:
        return 2;
    }
    return 0;
}

StatusPart EmptyPart(std::string tooltip)
{
    // Only the tooltip is set; the kind and everything else keep StatusPart's defaults.
    StatusPart part;
    part.tooltip = std::move(tooltip);
    return part;
}

StatusPart TextPart(std::string text, StatusAlign align, uint32_t colour, std::string tooltip)
{
    StatusPart part;
    part.kind = StatusPart::Kind::Text;
    part.text = std::move(text);
    part.align = align;
    part.colour = colour;
    part.tooltip = std::move(tooltip);
    return part;
}

StatusPart IconPart(StatusImages images, int image, std::string tooltip)
{
    StatusPart part;
    part.kind = StatusPart::Kind::Icon;
    part.images = images;
    part.image = image;
    part.tooltip = std::move(tooltip);
    return part;
}

std::array<StatusPart, 7> ServerInfoParts(const ServerTimeInfo *info)
{
    std::array<StatusPart, 7> parts;
    // Without server info all seven parts stay default-constructed, which blanks the bar's server
    // section.
    if (!info) {
        return parts;
    }
    const ServerFeatures &features = info->serverInfo.features;

    parts[kSystemPart] = TextPart(" System:  " + info->serverInfo.system, StatusAlign::Left,
                                  kStatusBlack, "FTP server system");

    // Security pictures: 3 secure, 2 plain but AUTH offered (clicking offers the switch), 1 plain
    // with no alternative.
    if (info->secure) {
        parts[kSecurityPart] = IconPart(StatusImages::Security, 3, "Secure connection is used");
    } else if (features.auth) {
        parts[kSecurityPart] = IconPart(StatusImages::Security, 2,
                                        "Unsecure connection is used, but secure connection is "
                                        "supported - Click to change the setting");
    } else {
        parts[kSecurityPart] = IconPart(StatusImages::Security, 1, "Unsecure connection is used");
    }

    // The hint appears only for a known, fixed zone the server could detect; otherwise the part
    // stays empty. It reuses the Security strip's picture 0.
    if (info->zoneKnown && !info->zoneAuto && info->zoneDetectable) {
        parts[kZoneHintPart] =
            IconPart(StatusImages::Security, 0,
                     "The FTP server time zone can be autodetected - Click to change the setting");
    }

    std::string zone = "N/A";
    if (info->zoneKnown) {
        zone = (info->zoneAuto ? "Auto: " : "Fixed: ") + FormatGmtOffset(info->zoneOffset);
        // A zero correction adds nothing, so only a real correction follows the zone text.
        if (info->timeCorrection != 0) {
            zone += FormatOffset(info->timeCorrection);
        }
    }
    parts[kZonePart] = TextPart(zone, StatusAlign::Centre, kStatusBlack,
                                "FTP server time zone and time correction");

    if (!features.mlst) {
        parts[kMlstPart] = TextPart("MLST", StatusAlign::Centre, kStatusGrey,
                                    "MLST/MLSD commands are NOT supported by the FTP server");
    } else if ((features.mlstFacts & kAllMlstFacts) == kAllMlstFacts) {
        parts[kMlstPart] = TextPart("MLST", StatusAlign::Centre, kStatusBlack,
                                    "MLST/MLSD commands are SUPPORTED by the FTP server");
    } else {
        parts[kMlstPart] = TextPart("MLST*", StatusAlign::Centre, kStatusGrey,
                                    "MLST/MLSD commands are SUPPORTED by the FTP server (but "
                                    "there are some restrictions)");
    }

    parts[kMdtmPart] = features.mdtm ? TextPart("MDTM", StatusAlign::Centre, kStatusBlack,
                                                "MDTM command is SUPPORTED by the FTP server")
                                     : TextPart("MDTM", StatusAlign::Centre, kStatusGrey,
                                                "MDTM command is NOT supported by the FTP server");
    parts[kUtf8Part] = features.utf8
                           ? TextPart("UTF-8", StatusAlign::Centre, kStatusBlack,
                                      "UTF-8 extension is SUPPORTED by the FTP server")
                           : TextPart("UTF-8", StatusAlign::Centre, kStatusGrey,
                                      "UTF-8 extension is NOT supported by the FTP server");
    return parts;
}

StatusPart LogLinkPart(bool enabled)
{
    return enabled ? IconPart(StatusImages::LogLink, 0, "Show FTP Server Log")
                   : IconPart(StatusImages::LogLink, 1, {});
}

StatusPart SessionPart(int state, int frame)
{
    // Only states 1 and 2 animate; any other state shows the single closed picture with frame 0,
    // whatever frame is passed.
    switch (state) {
    case 1:
        return IconPart(StatusImages::SessionsIdle, frame, "Some FTP sessions are still active");
    case 2:
        return IconPart(StatusImages::SessionInUse, frame, {});
    default:
        return IconPart(StatusImages::SessionsClosed, 0, "All FTP sessions are closed");
    }
}

int SessionFrameInterval(int state)
{
    // The period between animation frames; 0 for states that do not animate.
    return state == 1 ? 1000 : state == 2 ? 100 : 0;
}

int NextSessionFrame(int state, int frame)
{
    // The count comes from the strip SessionPart chooses, so state 1 cycles 0..5 and wraps 5 to 0,
    // state 2 cycles 0..1, and other states stay at 0.
    const int count = StatusImageCount(SessionPart(state, 0).images);
    return count > 0 && frame + 1 < count ? frame + 1 : 0;
}

std::optional<ActionId> PartClickAction(int part)
{
    // Only the security, zone-hint and log-link parts react to clicks. A security click asks for
    // automatic encryption even when the connection is already secure.
    switch (part) {
    case kSecurityPart:
        return ActionId::UseAutoEncryption;
    case kZoneHintPart:
        return ActionId::UseAutoTimeZone;
    case kLogLinkPart:
        return ActionId::ShowServerLog;
    default:
        return std::nullopt;
    }
}

std::vector<int> LayoutParts(int clientWidth, const StatusBorders &borders)
{
    // The room left for the parts after both outer borders and the gaps between the
    // kStatusPartCount parts.
    const int available =
        clientWidth - 2 * borders.horizontal - (kStatusPartCount - 1) * borders.spacing;
    const int sum = std::accumulate(StatusBarPartWidths.begin(), StatusBarPartWidths.end(), 0);
    // All spare width goes to the first part. When the bar is too narrow, extra is 0 and the parts
    // keep their widths and run past the edge.
    const int extra = std::max(0, available - sum);
    std::vector<int> edges;
    edges.reserve(kStatusPartCount);
    // Edges are cumulative right edges. Example: widths 100 and 50, spacing 2, extra 30 give 130
    // and 182.
    edges.push_back(StatusBarPartWidths[0] + extra);
    for (int part = 1; part < kStatusPartCount; ++part) {
        edges.push_back(edges.back() + borders.spacing + StatusBarPartWidths[part]);
    }
    return edges;
}

} // namespace mirsand
