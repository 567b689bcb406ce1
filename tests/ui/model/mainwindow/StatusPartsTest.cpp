#include "ui/model/mainwindow/StatusParts.h"

#include "engine/server/ServerTimeInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mirsand;

namespace {

struct InfoCase
{
    const char *name;
    bool secure;
    bool auth;
    bool zoneKnown;
    bool zoneAuto;
    bool zoneDetectable;
    int zoneOffset;
    int correction;
    bool mlst;
    uint32_t facts;
    bool mdtm;
    bool utf8;
    StatusPart security;
    StatusPart zoneHint;
    StatusPart zone;
    StatusPart mlstPart;
    StatusPart mdtmPart;
    StatusPart utf8Part;
};

const std::string kZoneTip = "FTP server time zone and time correction";
const std::string kHintTip =
    "The FTP server time zone can be autodetected - Click to change the setting";

StatusPart Centre(const char *text, uint32_t colour, std::string tip)
{
    return TextPart(text, StatusAlign::Centre, colour, std::move(tip));
}

const StatusPart kMlstNo =
    Centre("MLST", kStatusGrey, "MLST/MLSD commands are NOT supported by the FTP server");
const StatusPart kMlstYes =
    Centre("MLST", kStatusBlack, "MLST/MLSD commands are SUPPORTED by the FTP server");
const StatusPart kMlstSome = Centre("MLST*", kStatusGrey,
                                    "MLST/MLSD commands are SUPPORTED by the FTP server (but "
                                    "there are some restrictions)");
const StatusPart kMdtmNo =
    Centre("MDTM", kStatusGrey, "MDTM command is NOT supported by the FTP server");
const StatusPart kMdtmYes =
    Centre("MDTM", kStatusBlack, "MDTM command is SUPPORTED by the FTP server");
const StatusPart kUtf8No =
    Centre("UTF-8", kStatusGrey, "UTF-8 extension is NOT supported by the FTP server");
const StatusPart kUtf8Yes =
    Centre("UTF-8", kStatusBlack, "UTF-8 extension is SUPPORTED by the FTP server");
const StatusPart kSecure = IconPart(StatusImages::Security, 3, "Secure connection is used");
const StatusPart kUnsecure = IconPart(StatusImages::Security, 1, "Unsecure connection is used");
const StatusPart kSecurePossible =
    IconPart(StatusImages::Security, 2,
             "Unsecure connection is used, but secure connection is supported - Click to change "
             "the setting");
const StatusPart kHint = IconPart(StatusImages::Security, 0, kHintTip);

const InfoCase kInfoCases[] = {
    {"secure, automatic zone, everything offered", true, true, true, true, true, 60, 0, true, 7,
     true, true, kSecure, EmptyPart(), Centre("Auto: GMT+01:00", kStatusBlack, kZoneTip), kMlstYes,
     kMdtmYes, kUtf8Yes},
    {"plain, AUTH offered, fixed zone with correction, MLST type and size only", false, true, true,
     false, true, 120, -30, true, 3, false, false, kSecurePossible, kHint,
     Centre("Fixed: GMT+02:00-00:30", kStatusBlack, kZoneTip), kMlstSome, kMdtmNo, kUtf8No},
    {"plain without AUTH, fixed zone the server cannot detect", false, false, true, false, false,
     -300, 0, false, 0, true, false, kUnsecure, EmptyPart(),
     Centre("Fixed: GMT-05:00", kStatusBlack, kZoneTip), kMlstNo, kMdtmYes, kUtf8No},
    {"zone not known yet: N/A and no hint even when detectable", false, false, false, false, true,
     0, 45, false, 7, false, true, kUnsecure, EmptyPart(), Centre("N/A", kStatusBlack, kZoneTip),
     kMlstNo, kMdtmNo, kUtf8Yes},
    {"MLST with size and modify but not type", true, false, true, true, true, 0, 0, true, 6, true,
     true, kSecure, EmptyPart(), Centre("Auto: GMT+00:00", kStatusBlack, kZoneTip), kMlstSome,
     kMdtmYes, kUtf8Yes},
};

} // namespace

TEST(StatusPartsTest, ServerInformationTable)
{
    for (const InfoCase &c : kInfoCases) {
        SCOPED_TRACE(c.name);
        ServerTimeInfo info;
        info.serverInfo.system = "UNIX Type: L8";
        info.serverInfo.features.auth = c.auth;
        info.serverInfo.features.mlst = c.mlst;
        info.serverInfo.features.mlstFacts = c.facts;
        info.serverInfo.features.mdtm = c.mdtm;
        info.serverInfo.features.utf8 = c.utf8;
        info.secure = c.secure;
        info.zoneKnown = c.zoneKnown;
        info.zoneAuto = c.zoneAuto;
        info.zoneDetectable = c.zoneDetectable;
        info.zoneOffset = c.zoneOffset;
        info.timeCorrection = c.correction;

        const auto parts = ServerInfoParts(&info);
        EXPECT_EQ(parts[kSystemPart], TextPart(" System:  UNIX Type: L8", StatusAlign::Left,
                                               kStatusBlack, "FTP server system"));
        EXPECT_EQ(parts[kSecurityPart], c.security);
        EXPECT_EQ(parts[kZoneHintPart], c.zoneHint);
        EXPECT_EQ(parts[kZonePart], c.zone);
        EXPECT_EQ(parts[kMlstPart], c.mlstPart);
        EXPECT_EQ(parts[kMdtmPart], c.mdtmPart);
        EXPECT_EQ(parts[kUtf8Part], c.utf8Part);
    }
}

TEST(StatusPartsTest, NoServerInformationEmptiesTheServerPartsWithoutTooltips)
{
    for (const StatusPart &part : ServerInfoParts(nullptr)) {
        EXPECT_EQ(part.kind, StatusPart::Kind::Empty);
        EXPECT_TRUE(part.tooltip.empty());
    }
}

TEST(StatusPartsTest, LogLinkAndSessionIndicator)
{
    EXPECT_EQ(LogLinkPart(true), IconPart(StatusImages::LogLink, 0, "Show FTP Server Log"));
    EXPECT_EQ(LogLinkPart(false), IconPart(StatusImages::LogLink, 1, ""));

    struct SessionCase
    {
        int state;
        StatusImages images;
        int frames;
        int interval;
        const char *tooltip;
    };
    const SessionCase cases[] = {
        {0, StatusImages::SessionsClosed, 1, 0, "All FTP sessions are closed"},
        {1, StatusImages::SessionsIdle, 6, 1000, "Some FTP sessions are still active"},
        {2, StatusImages::SessionInUse, 2, 100, ""},
    };
    for (const SessionCase &c : cases) {
        SCOPED_TRACE(c.state);
        EXPECT_EQ(SessionFrameInterval(c.state), c.interval);
        EXPECT_EQ(StatusImageCount(c.images), c.frames);
        // The frames run through the whole row and start again; every one keeps the tooltip.
        int frame = 0;
        std::vector<int> seen;
        for (int step = 0; step < 2 * c.frames; ++step) {
            const StatusPart part = SessionPart(c.state, frame);
            EXPECT_EQ(part.images, c.images);
            EXPECT_EQ(part.tooltip, c.tooltip);
            seen.push_back(part.image);
            frame = NextSessionFrame(c.state, frame);
        }
        std::vector<int> expected;
        for (int round = 0; round < 2; ++round) {
            for (int f = 0; f < c.frames; ++f) {
                expected.push_back(f);
            }
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST(StatusPartsTest, OnlySecurityZoneHintAndLogLinkAreButtons)
{
    for (int part = 0; part < kStatusPartCount; ++part) {
        SCOPED_TRACE(part);
        const auto action = PartClickAction(part);
        switch (part) {
        case 1:
            EXPECT_EQ(action, ActionId::UseAutoEncryption);
            break;
        case 2:
            EXPECT_EQ(action, ActionId::UseAutoTimeZone);
            break;
        case 7:
            EXPECT_EQ(action, ActionId::ShowServerLog);
            break;
        default:
            EXPECT_FALSE(action.has_value());
        }
    }
}

TEST(StatusPartsTest, LayoutGivesPartZeroTheSpareWidthButNeverLessThanItsBase)
{
    const StatusBorders borders{0, 2, 2};
    // 660 base pixels and 9 spacings of 2: 678 pixels fit exactly.
    struct LayoutCase
    {
        int width;
        int partZeroEnd;
    };
    for (const LayoutCase &c : {LayoutCase{300, 200}, LayoutCase{678, 200}, LayoutCase{679, 201},
                                LayoutCase{1000, 522}}) {
        SCOPED_TRACE(c.width);
        const std::vector<int> edges = LayoutParts(c.width, borders);
        ASSERT_EQ(edges.size(), size_t(10));
        EXPECT_EQ(edges[0], c.partZeroEnd);
        for (int part = 1; part < kStatusPartCount; ++part) {
            EXPECT_EQ(edges[part] - edges[part - 1], 2 + StatusBarPartWidths[part]) << part;
        }
        if (c.width >= 678) {
            EXPECT_EQ(edges.back(), c.width); // the last part ends at the right edge
        }
    }
    // Borders on both sides come off the spare width.
    // The other parts keep their 460 pixels.
    EXPECT_EQ(LayoutParts(1000, {5, 0, 0}).front(), 1000 - 10 - 460);
}
