// Playback and live-view module: record search, playback sessions and their control, live view,
// the live image and clip download. This file is the module's map: one request row per code, the
// responses that are no row's own, and the registration; the handlers live in the family files
// (see playback.h).
//
// Rights: searching needs the retrieve right, playing back and downloading the playback right,
// live view the live-view right; every code that names channels checks them against the
// account's playback (or live-view) channels first (ChannelCheck).
#include "playback.h"
#include "request_row.h"

namespace {

constexpr int32_t k_last = PLAYBACK_SLOTS - 1;
constexpr const char *k_time_example = "\"2024-01-05 10:00:00\"";
constexpr const char *k_clip_time_example = "\"2024-01-05T10:00:00Z\"";

constexpr MemberSpec k_search_members[] = {
    {"channelId", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"sid", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"streamType", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"time", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"endTime", MemberType::Text, INT32_MIN, INT32_MAX, Required},
};
constexpr auto k_search_page_members = record_members<SearchPageRequest>();
constexpr MemberSpec k_calendar_members[] = {
    {"time", MemberType::Text, INT32_MIN, INT32_MAX, Required, "\"2024-01\""},
    {"chnid", MemberType::Int, 0, k_last, Required},
    {"streamType", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
constexpr MemberSpec k_start_members[] = {
    {"channelId", MemberType::Int, 0, k_last, Required},
    {"playTime", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"startTime", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"endTime", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"sid", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
constexpr MemberSpec k_mask_start_members[] = {
    {"mask0", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"mask1", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"mask2", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"mask3", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"mask4", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"mask5", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"mask6", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"mask7", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"playTime", MemberType::Text, INT32_MIN, INT32_MAX, Required, k_time_example},
};
constexpr MemberSpec k_stop_members[] = {{"close", MemberType::Int}, {"num", MemberType::Int}, {"sid", MemberType::Array}};
constexpr MemberSpec k_session_list_members[] = {{"num", MemberType::Int}, {"sid", MemberType::Array}};
constexpr auto k_resume_members = record_members<ResumeRecord>();
constexpr MemberSpec k_step_many_members[] = {{"sessionId", MemberType::Array}};
constexpr MemberSpec k_fast_members[] = {
    {"num", MemberType::Int},
    {"sessionId", MemberType::Array},
    {"speed", MemberType::Array},
    {"chind", MemberType::Int, 0, INT32_MAX, Required},
};
constexpr MemberSpec k_slow_members[] = {
    {"num", MemberType::Int},
    {"chind", MemberType::Array, INT32_MIN, INT32_MAX, Required},
    {"speed", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
constexpr MemberSpec k_speed_members[] = {
    {"num", MemberType::Int},
    {"sid", MemberType::Array},
    {"speed", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
constexpr MemberSpec k_jump_members[] = {
    {"jumpTime", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"sid", MemberType::Array, INT32_MIN, INT32_MAX, Required},
    {"chnid", MemberType::Array, INT32_MIN, INT32_MAX, Required},
    {"num", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
constexpr auto k_transcoding_members = record_members<TranscodingRecord>();
constexpr auto k_transcoding_state_members = only_members(k_transcoding_members, {"ch", "sid"});
constexpr auto k_live_members = record_members<LiveStartRecord>();
constexpr MemberSpec k_image_read_members[] = {{"chnid", MemberType::Int, 0, k_last, Required}};
constexpr auto k_image_members = record_members<ImageAdjustRecord>();
constexpr MemberSpec k_download_members[] = {
    {"id", MemberType::Int, 0, k_last, Required},
    {"startTime", MemberType::Text, INT32_MIN, INT32_MAX, Required, k_clip_time_example},
    {"endTime", MemberType::Text, INT32_MIN, INT32_MAX, Required, k_clip_time_example},
    {"streamType", MemberType::Int},
};

constexpr Right Search = Right::Retrieve;
constexpr Right Play = Right::Playback;
constexpr Right Live = Right::LiveView;
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;
constexpr ChannelCheck play_member(const char *key) { return {ChannelList::Playback, ChannelPlace::Member, key}; }
constexpr ChannelCheck live_member(const char *key) { return {ChannelList::LiveView, ChannelPlace::Member, key}; }
constexpr ChannelCheck k_live_body{ChannelList::LiveView, ChannelPlace::Body};
constexpr int WORD = 4;

constexpr RequestRow k_playback_rows[] = {
    // Record search.
    {.code = "/4000", HANDLER(on_get_record_search), .intake = Intake::Json, .members = k_search_members,
     .right = Search, .channels = play_member("channelId"), .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_SEARCH, REQ_SEARCH + 5000, sizeof(SectionRecord)}, .builder = on_get_record_search_cb,
     .description = "search a channel's recordings: the first page (closes the page's earlier search)"},
    {.code = "/4023", HANDLER(on_get_record_search_page), .intake = Intake::Json, .members = k_search_page_members,
     .right = Search, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_SEARCH_PAGE, REQ_SEARCH_PAGE + 5000, sizeof(SectionRecord)}, .builder = on_get_record_search_cb,
     .description = "a further page of a search"},
    // Belongs to the cameras module's table; registered here until that module has rows.
    {.code = "/2013", HANDLER(on_get_record_calendar), .intake = Intake::Json, .members = k_calendar_members,
     .right = Search, .channels = play_member("chnid"), .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_RECORD_CALENDAR, REQ_RECORD_CALENDAR + 5000, sizeof(CalendarAnswer)},
     .builder = on_get_record_calendar_cb, .description = "the days of a month with recordings of a channel"},

    // Playback sessions.
    {.code = "/4001", HANDLER(on_set_playback_start), .intake = Intake::Json, .members = k_start_members,
     .right = Play, .channels = play_member("channelId"), .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_PLAYBACK_START, REQ_PLAYBACK_START + 5000, WORD}, .builder = on_set_playback_start_cb,
     .description = "start playback of a channel, then where the player finds it (3502)"},
    {.code = "/4020", HANDLER(on_set_mask_playback_start), .intake = Intake::Json, .members = k_mask_start_members,
     .right = Play, .channels = {ChannelList::Playback, ChannelPlace::WordMasks, "mask"}, .answer = Answer::Json,
     .no_answer = JsonError,
     .daemon = {REQ_MASK_PLAYBACK, REQ_MASK_PLAYBACK + 5000, sizeof(MaskPlaybackAnswer)},
     .builder = on_set_mask_playback_start_cb,
     .description = "start playback of the channels of eight masks at a time, then where the player finds it"},
    {.code = "/4002", HANDLER(on_get_play_time), .intake = Intake::Number, .right = Play, .answer = Answer::Json,
     .no_answer = JsonError, .daemon = {REQ_PLAY_TIME, REQ_PLAY_TIME + 5000, WORD, 3000},
     .builder = on_get_play_time_cb, .description = "the current play time of a session"},
    {.code = "/4003", HANDLER(on_set_playback_stop), .intake = Intake::Json, .members = k_stop_members, .right = Play,
     .answer = Answer::Text, .daemon = {.request = REQ_PLAYBACK_STOP}, .description = "stop playback sessions"},
    {.code = "/4004", HANDLER(on_set_playback_pause), .intake = Intake::Json, .members = k_session_list_members,
     .right = Play, .answer = Answer::Text, .daemon = {.request = REQ_PLAYBACK_PAUSE},
     .description = "pause playback sessions"},
    {.code = "/4005", HANDLER(on_set_playback_resume), .intake = Intake::Json, .members = k_resume_members,
     .right = Play, .answer = Answer::Text, .daemon = {.request = REQ_PLAYBACK_RESUME},
     .description = "resume a session in a direction"},
    {.code = "/4006", HANDLER(on_set_playback_step), .intake = Intake::Json, .members = k_session_list_members,
     .right = Play, .answer = Answer::Text, .daemon = {.request = REQ_PLAYBACK_STEP},
     .description = "single step of playback sessions"},
    {.code = "/3003", HANDLER(on_set_playback_step_many), .intake = Intake::Json, .members = k_step_many_members,
     .right = Play, .answer = Answer::Text, .daemon = {.request = REQ_PLAYBACK_STEP_MANY},
     .description = "single step of several sessions"},
    {.code = "/4007", HANDLER(on_set_playback_fast), .intake = Intake::Json, .members = k_fast_members, .right = Play,
     .answer = Answer::Text, .daemon = {.request = REQ_PLAYBACK_FAST},
     .description = "fast forward of sessions, each at its speed"},
    {.code = "/4008", HANDLER(on_set_playback_slow), .intake = Intake::Json, .members = k_slow_members, .right = Play,
     .channels = {ChannelList::Playback, ChannelPlace::Array, "chind", "num"}, .answer = Answer::Text,
     .daemon = {.request = REQ_PLAYBACK_SLOW}, .description = "slow forward of listed channels"},
    {.code = "/4022", HANDLER(on_set_playback_speed), .intake = Intake::Json, .members = k_speed_members, .right = Play,
     .answer = Answer::Text, .daemon = {.request = REQ_PLAYBACK_SPEED}, .description = "the speed of sessions"},
    {.code = "/4009", HANDLER(on_set_playback_jump), .intake = Intake::Json, .members = k_jump_members, .right = Play,
     .channels = {ChannelList::Playback, ChannelPlace::Array, "chnid", "num"}, .answer = Answer::Json,
     .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_PLAYBACK_JUMP, REQ_PLAYBACK_JUMP + 5000, WORD, 3000}, .builder = on_set_playback_jump_cb,
     .description = "jump sessions to a time"},
    {.code = "/4025", HANDLER(on_set_playback_transcoding), .intake = Intake::Json, .members = k_transcoding_members,
     .right = Play, .channels = play_member("ch"), .answer = Answer::Json, .bad_body = JsonError,
     .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_TRANSCODING_SET, REQ_TRANSCODING_SET + 5000, sizeof(TranscodingState)},
     .builder = on_set_playback_transcoding_cb, .description = "set a session's transcoding"},
    {.code = "/4026", HANDLER(on_get_playback_transcoding), .intake = Intake::Json,
     .members = k_transcoding_state_members, .right = Play, .channels = play_member("ch"), .answer = Answer::Json,
     .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_TRANSCODING_STATE, REQ_TRANSCODING_STATE + 5000, sizeof(TranscodingState)},
     .builder = on_get_playback_transcoding_cb, .description = "a session's transcoding state"},

    // Live view.
    {.code = "/4010", HANDLER(on_set_live_start), .intake = Intake::Json, .members = k_live_members, .right = Live,
     .channels = live_member("id"), .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_LIVE_START, REQ_LIVE_START + 5000, sizeof(LiveAddress)}, .builder = on_set_live_start_cb,
     .description = "start a channel's live stream: where the player finds it"},
    {.code = "/4011", HANDLER(on_set_live_stop), .intake = Intake::Json, .members = k_live_members, .right = Live,
     .channels = live_member("id"), .answer = Answer::Text, .daemon = {.request = REQ_LIVE_STOP},
     .description = "stop a channel's live stream"},
    {.code = "/4012", HANDLER(on_set_live_stop_all), .right = Live, .answer = Answer::Text,
     .daemon = {.request = REQ_LIVE_STOP_ALL}, .description = "stop every live stream"},
    {.code = "/4018", HANDLER(on_get_rtsp_addresses), .right = Live, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_RTSP_ADDRESSES, REQ_RTSP_ADDRESSES + 5000, sizeof(ChannelRtspRecord)},
     .builder = on_get_rtsp_addresses_cb,
     .description = "RTSP addresses and stream accounts of the channels the account may see live"},
    {.code = "/4021", HANDLER(on_get_external_ports), .right = Live, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_EXTERNAL_PORTS, REQ_EXTERNAL_PORTS + 5000, sizeof(ExternalPorts)},
     .builder = on_get_external_ports_cb, .description = "the external RTSP ports (UPnP, DDNS)"},
    {.code = "/3000", HANDLER(on_get_image_adjust), .intake = Intake::Json, .members = k_image_read_members,
     .right = Live, .channels = live_member("chnid"), .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_IMAGE_READ, REQ_IMAGE_READ + 5000, sizeof(ImageAdjustAnswer)},
     .builder = on_get_image_adjust_cb, .description = "a channel's live image adjustment"},
    {.code = "/3001", HANDLER(on_set_image_adjust), .intake = Intake::Json, .members = k_image_members, .right = Live,
     .channels = live_member("id"), .answer = Answer::Text, .daemon = {.request = REQ_IMAGE_SET},
     .description = "set a channel's live image adjustment"},
    {.code = "/3002", HANDLER(on_set_image_reset), .intake = Intake::Number, .right = Live, .channels = k_live_body,
     .answer = Answer::Json, .daemon = {.request = REQ_IMAGE_SET},
     .description = "put a channel's live image adjustment back to the middle"},
    {.code = "/3004", HANDLER(on_get_busy_state), .right = Play, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_BUSY_TEST, REQ_BUSY_TEST + 5000, WORD}, .builder = on_get_busy_state_cb,
     .description = "whether the daemon is busy"},
    {.code = "/4014", HANDLER(on_set_playback_action_log), .intake = Intake::Number, .right = Play,
     .answer = Answer::Text, .description = "log an action of the playback page on a channel"},
    {.code = "/4015", HANDLER(on_set_page_nothing), .intake = Intake::Number, .right = Live, .answer = Answer::Text,
     .description = "accepted for a channel, no effect"},
    {.code = "/4016", HANDLER(on_set_page_nothing), .intake = Intake::Number, .right = Live, .answer = Answer::Text,
     .description = "accepted for a channel, no effect"},
    {.code = "/4017", HANDLER(on_set_page_action_log), .intake = Intake::Number, .right = Live,
     .answer = Answer::Text, .description = "log an action of the live page on a channel"},
    {.code = "/4024", HANDLER(on_set_live_view_log), .intake = Intake::Number, .right = Live, .channels = k_live_body,
     .answer = Answer::Text, .description = "log a live view the page started on a channel"},

    // Clip download.
    {.code = "/4013", HANDLER(on_get_download_playtime), .intake = Intake::Json, .members = k_download_members,
     .right = Play, .channels = play_member("id"), .answer = Answer::File,
     .daemon = {REQ_DOWNLOAD, REQ_DOWNLOAD + 5000, sizeof(DownloadPiece)},
     .description = "a channel's recording between two times as an AVI download"},
    {.code = "/4019", HANDLER(on_get_download_state), .intake = Intake::Json, .right = Play, .answer = Answer::Text,
     .description = "whether a download runs: {\"isOK\": 0} while one does"},
    {.code = "/4027", HANDLER(on_set_download_clear), .right = Play, .answer = Answer::Text,
     .daemon = {.request = REQ_DOWNLOAD_CLEARED}, .description = "clear the download marker"},
};

// The address of a started session (3502), asked by both starts, and the answer of 3109 under
// the id earlier daemons used.
constexpr ModuleAnswer k_playback_answers[] = {
    {REQ_PLAYBACK_ADDRESS + 5000, sizeof(PlaybackAddress), on_get_playback_address_cb},
    {RESP_MASK_PLAYBACK_EARLIER, sizeof(MaskPlaybackAnswer), on_set_mask_playback_start_cb},
};

} // namespace

WEBCGI_MODULE_WITH_ANSWERS(playback, k_playback_rows, k_playback_answers)
