// The guard's channel check on the live-view, search, playback and download codes: an account that
// may see channel 1 live and channel 2 in playback gets 403 for any other channel a request names,
// before anything is sent, stored or started; the channels it may see pass on to the handler. The
// RTSP address list keeps the other channels' places empty, their stream passwords included.
#include <gtest/gtest.h>

#include <string>

#include "bounded_text.h"
#include "modules/system/user_records.h"
#include "session.h"
#include "webcgi_run.h"

namespace {

const std::string kForbidden = "Status: 403 Forbidden\r\nContent-type: text/plain\r\n\r\n";

// Account 4 "viewer" (type 1): live view, playback and search rights, channel 1 live and channel 2
// in playback only; signed in.
struct RestrictedViewer {
    Sandbox box;
    std::string session;

    RestrictedViewer()
    {
        UserRecord user{};
        user.id = 4;
        user.enable = 1;
        copy_text(user.name, "viewer");
        user.type = 1;
        user.remoteLiveView = user.remotePlayback = user.remoteRetrieve = 1;
        copy_text(user.remoteliveview, "01");
        copy_text(user.remoteplayback, "001");
        EXPECT_EQ(write_user(box.path(VKDB_MAIN).c_str(), &user), 0);
        SessionRecord record = admin_session("viewer");
        record.type = 1;
        record.account_id = 4;
        std::fill(std::begin(record.rights), std::end(record.rights), 0);
        for (Right right : {Right::LiveView, Right::Playback, Right::Retrieve})
            session_grant(record, right);
        session = add_session(box, record);
    }

    CgiResult run(CgiRequest request)
    {
        request.signed_in = false;
        request.cookie = "sessionId=" + session;
        request.time_scale = 1000; // a silent daemon costs milliseconds
        return run_webcgi(box, request);
    }
};

struct ChannelCase {
    const char *what;
    const char *code;
    const char *body; // JSON, or the whole text of a code that takes a channel number
    bool json;
    bool allowed;
};

const ChannelCase kCases[] = {
    // Live view: channel 1 only.
    {"live start, own channel", "/4010", R"({"id": 1, "streamType": 0, "streamFrom": 0})", true, true},
    {"live start, playback-only channel", "/4010", R"({"id": 2, "streamType": 0, "streamFrom": 0})", true, false},
    {"live stop", "/4011", R"({"id": 0, "streamType": 0, "streamFrom": 0})", true, false},
    {"live image, own channel", "/3000", R"({"chnid": 1})", true, true},
    {"live image", "/3000", R"({"chnid": 5})", true, false},
    {"live image set", "/3001", R"({"id": 3, "brightness": 1, "contrast": 1, "saturation": 1})", true, false},
    {"live image reset", "/3002", "0", false, false},
    {"live view log, own channel", "/4024", "1", false, true},
    {"live view log", "/4024", "63", false, false},
    // Search: channel 2 only.
    {"search, own channel", "/4000",
     R"({"channelId": 2, "sid": -1, "streamType": 0, "time": "a", "endTime": "b"})", true, true},
    {"search, live-only channel", "/4000",
     R"({"channelId": 1, "sid": -1, "streamType": 0, "time": "a", "endTime": "b"})", true, false},
    {"calendar", "/2013", R"({"time": "2024-02", "chnid": 0, "streamType": 0})", true, false},
    // Playback.
    {"start, own channel", "/4001",
     R"({"channelId": 2, "sid": -1, "playTime": "a", "startTime": "a", "endTime": "b"})", true, true},
    {"start", "/4001", R"({"channelId": 1, "sid": -1, "playTime": "a", "startTime": "a", "endTime": "b"})", true,
     false},
    {"mask start, own channel", "/4020",
     R"({"mask0": 4, "mask1": 0, "mask2": 0, "mask3": 0, "mask4": 0, "mask5": 0, "mask6": 0, "mask7": 0, "playTime": "2024-01-05 10:00:00"})",
     true, true},
    {"mask start, a channel beyond 31", "/4020",
     R"({"mask0": 4, "mask1": 1, "mask2": 0, "mask3": 0, "mask4": 0, "mask5": 0, "mask6": 0, "mask7": 0, "playTime": "2024-01-05 10:00:00"})",
     true, false},
    {"slow forward, the listed channels counted", "/4008", R"({"num": 1, "chind": [2, 7], "speed": 2})", true, true},
    {"slow forward", "/4008", R"({"num": 2, "chind": [2, 7], "speed": 2})", true, false},
    {"jump", "/4009", R"({"num": 2, "chnid": [2, 9], "sid": [1, 2], "jumpTime": "a"})", true, false},
    {"transcoding", "/4025",
     R"({"ch": 3, "sid": 1, "trancodingmode": 0, "framesize": 0, "bitrate": 0, "framerate": 0})", true, false},
    // Download.
    {"download, own channel", "/4013", R"({"id": 2, "startTime": "2024-01-05T10:00:00Z", "endTime": "2024-01-05T10:00:01Z"})",
     true, true},
    {"download", "/4013", R"({"id": 1, "startTime": "2024-01-05T10:00:00Z", "endTime": "2024-01-05T10:00:01Z"})", true,
     false},
};

TEST(PlaybackChannels, ChannelsOutsideTheAccountsListsAreRefusedBeforeAnythingHappens)
{
    RestrictedViewer viewer;
    const std::string db_before = viewer.box.read_file(VKDB_MAIN);
    for (const ChannelCase &c : kCases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.what);
        CgiRequest request = c.json ? CgiRequest::post_json(c.code, c.body) : CgiRequest::get(c.code, c.body);
        request.daemon = Daemon::Recorder;
        const CgiResult r = viewer.run(request);
        if (c.allowed) {
            EXPECT_NE(r.out.rfind(kForbidden, 0), 0u) << r.out;
            EXPECT_FALSE(r.daemon.empty());
        } else {
            EXPECT_EQ(r.out, kForbidden);
            EXPECT_TRUE(r.daemon.empty()) << "sent " << r.daemon.front().id;
        }
        EXPECT_FALSE(viewer.box.exists("/tmp/pbdownload"));
    }
    EXPECT_TRUE(viewer.box.read_file(VKDB_MAIN) == db_before) << "the database changed";
}

// Every channel's place is answered; only channel 1's carries its addresses and stream accounts.
TEST(PlaybackChannels, RtspAddressesOfOtherChannelsStayEmpty)
{
    RestrictedViewer viewer;
    CgiRequest request = CgiRequest::get("/4018");
    request.daemon = Daemon::Recorder;
    const CgiResult r = viewer.run(request);
    ASSERT_EQ(r.out.rfind("Content-type: application/json\r\n\r\n{ \"rtspaddr\": [ ", 0), 0u) << r.out.substr(0, 200);
    const std::string empty_entry = "\"mainUsername\": \"\", \"mainPassword\": \"\"";
    const size_t first = r.out.find("\"ipc\"");
    const size_t second = r.out.find("\"ipc\"", first + 1);
    const size_t third = r.out.find("\"ipc\"", second + 1);
    ASSERT_NE(third, std::string::npos);
    EXPECT_NE(r.out.substr(first, second - first).find(empty_entry), std::string::npos);
    EXPECT_EQ(r.out.substr(second, third - second).find(empty_entry), std::string::npos);
    EXPECT_NE(r.out.substr(second, third - second).find("\"mainUsername\": \"admin\""), std::string::npos);
    EXPECT_NE(r.out.substr(third).find(empty_entry), std::string::npos);
}

} // namespace
