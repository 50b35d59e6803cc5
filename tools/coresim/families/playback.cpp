// Record search, playback, live view and clip download of the simulated core daemon.
//
// The recording index: every channel in use has recorded the last three days and today up to the
// current hour in hour-long sections (record type 0), with a motion section (type 1, two minutes
// from minute 15) in every hour, laid out in local time when coresim starts.
//
//   1159 search        -> 6159: the first page (20 sections) of the channel's sections that meet
//                         the span, under a new search id 0-63; nothing found: an empty answer
//   1161 a page        -> 6161: page p (1 the first) of search sid
//   1160, 1903         close searches / end a session's stream
//   3493 calendar      -> 8493: the days of the month with sections on the masked channel
//   1162, 3109 start   -> 6162 (the session, -1 for a channel without recordings), 8109
//   3502 address       -> 8502; 1153 play time -> 6153 (moves on with the simulated clock when
//                         playing); 1164 stop, 1165 pause, 1166 resume, 1112/1149/1167 speeds,
//                         1171 jump -> 6171; 1176/1177 transcoding -> 6176/6177
//   3500 live start    -> 8500 (result -1 for a channel not in use); 1901, 1902 stop
//   3503 RTSP          -> 8503 for every channel in use; 3506 -> 8506; 3002 -> 8002; 1205 sets;
//   4011 busy test     -> 9011: 0
//   1173 download      -> 6173 pieces: the clip fixture's MJPEG frames (64x48, 10 per second)
//                         for the span, at most an hour of video, each frame in one piece that
//                         carries only its bytes, then the end piece (-1); "/tmp/pbdownload"
//                         exists while the pieces go out. 1178 removes it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <json-c/json.h>

#include "coresim.h"
#include "bounded_text.h"
#include "nvr_path.h"
#include "playback/playback_records.h"

// The clip's bytes, cut into frames by clip_frames and copied piece by piece into downloads;
// k_clip_fixture_size is their length.
extern const unsigned char k_clip_fixture[];
extern const unsigned long k_clip_fixture_size;

namespace {

// Sections per search answer page (1159 and 1161).
constexpr int k_page = 20;
constexpr int k_clip_rate = 10;
constexpr int k_clip_width = 64, k_clip_height = 48;
// Longest download span in seconds; at k_clip_rate this caps a download at 36000 frames.
constexpr int k_clip_max_seconds = 3600;

// One recorded section in seconds since 1970, end exclusive for searches; type 0 is the hour-long
// recording and type 1 the two-minute motion section.
struct Section {
    int64_t start, end;
    int type;
};
// Play position is stored as an anchor: play_time was the position when the simulated clock read
// since, and play_time_now extrapolates from there by speed unless paused.
struct Session {
    int channel;
    double play_time; // seconds since 1970 at `since`
    double since;     // simulated seconds when play_time was set
    int speed = 1;
    bool paused = false;
    int transcoding = 0;
};
// index is per channel and, as seed_playback builds it, ordered by start with each hour followed
// by its motion section. searches and sessions are keyed by their ids, which come round-robin from
// next_search and next_session, so a new id replaces whatever held it. downloads counts every
// download request, even empty ones.
struct PlaybackState {
    std::array<std::vector<Section>, PLAYBACK_SLOTS> index;
    std::map<int, std::vector<SectionRecord>> searches;
    std::map<int, Session> sessions;
    std::array<ImageAdjustAnswer, PLAYBACK_SLOTS> images{};
    std::array<bool, PLAYBACK_SLOTS> live{};
    int next_search = 0, next_session = 0, downloads = 0;
};

// Bounds-checks against the model's channel list, not PLAYBACK_SLOTS.
bool in_use(const RecorderModel &model, int channel)
{
    return channel >= 0 && static_cast<size_t>(channel) < model.channels.size() && model.channels[channel].in_use;
}

// Formats a time in the process's local time zone, the same form local_time parses back.
std::string local_text(int64_t t)
{
    const time_t when = static_cast<time_t>(t);
    struct tm local {};
    localtime_r(&when, &local);
    char text[PLAYBACK_TIME_SIZE];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// "%Y-%m-%d %H:%M:%S" (or "%d-%d-%d %d:%d:%d") as local time; -1 when not a time.
int64_t local_time(const char *text)
{
    struct tm when {};
    // All six numbers must parse; "2024-05-01" alone gives 3 and so -1. The parsed year and month
    // are calendar values and are shifted below to the tm conventions.
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &when.tm_year, &when.tm_mon, &when.tm_mday, &when.tm_hour, &when.tm_min,
                    &when.tm_sec) != 6)
        return -1;
    when.tm_year -= 1900;
    when.tm_mon -= 1;
    // -1 lets mktime decide whether daylight saving applies, so wall-clock text round-trips across
    // a change.
    when.tm_isdst = -1;
    return mktime(&when);
}

// Worked example: started at 14:30, the first section begins at local midnight three days back,
// and the last hour written is 13:00-14:00 today, because an hour is only added once it has ended;
// that is 3*24+14 = 86 hours, 172 sections per channel in use.
void seed_playback(PlaybackState &state, RecorderModel &model)
{
    const time_t now = static_cast<time_t>(model.clock.now());
    struct tm midnight {};
    localtime_r(&now, &midnight);
    midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
    // A day-of-month that goes to zero or below is normalised by mktime into the previous month.
    midnight.tm_mday -= 3;
    midnight.tm_isdst = -1;
    const int64_t first = mktime(&midnight);
    for (int c = 0; c < PLAYBACK_SLOTS; ++c) {
        if (!in_use(model, c))
            continue;
        for (int64_t hour = first; hour + 3600 <= now; hour += 3600) {
            state.index[c].push_back({hour, hour + 3600, 0});
            state.index[c].push_back({hour + 15 * 60, hour + 17 * 60, 1});
        }
    }
    for (ImageAdjustAnswer &image : state.images)
        image = ImageAdjustAnswer{0, 128, 128, 128, 128, 128, 0, 0};
}

// "last" is the end of the final entry, which is the motion section of the last hour (hour+17
// min), not the end of that hour.
void dump_playback(const PlaybackState &state, const RecorderModel &, json_object *root)
{
    json_object *part = json_object_new_object();
    json_object *channels = json_object_new_array();
    for (int c = 0; c < PLAYBACK_SLOTS; ++c) {
        if (state.index[c].empty())
            continue;
        json_object *channel = json_object_new_object();
        json_object_object_add(channel, "channel", json_object_new_int(c));
        json_object_object_add(channel, "sections", json_object_new_int(static_cast<int>(state.index[c].size())));
        json_object_object_add(channel, "first", json_object_new_string(local_text(state.index[c].front().start).c_str()));
        json_object_object_add(channel, "last", json_object_new_string(local_text(state.index[c].back().end).c_str()));
        json_object_array_add(channels, channel);
    }
    json_object_object_add(part, "recordings", channels);
    json_object_object_add(part, "searches", json_object_new_int(static_cast<int>(state.searches.size())));
    json_object_object_add(part, "sessions", json_object_new_int(static_cast<int>(state.sessions.size())));
    json_object_object_add(part, "downloads", json_object_new_int(state.downloads));
    json_object_object_add(root, "playback", part);
}

CORESIM_MODEL_PART(PlaybackState, seed_playback, dump_playback);

// Every handler reaches the playback state through this.
PlaybackState &state_of(RecorderModel &model) { return model_part<PlaybackState>(model); }

// Only the lowest marked channel counts; characters other than '1' are unmarked, and no marked
// character within size and PLAYBACK_SLOTS gives -1.
int first_marked(const char *mask, size_t size)
{
    for (size_t i = 0; i < size && i < static_cast<size_t>(PLAYBACK_SLOTS); ++i)
        if (mask[i] == '1')
            return static_cast<int>(i);
    return -1;
}

// Page 0 or below is read as page 1. Example with 45 sections: page 2 sends 20 from index 20, page
// 3 sends the last 5, page 4 starts at 60 and answers empty.
void answer_page(CoreRequest &request, const std::vector<SectionRecord> &found, int page)
{
    const size_t from = static_cast<size_t>(std::max(page, 1) - 1) * k_page;
    if (from >= found.size()) {
        request.answer(nullptr, 0);
        return;
    }
    const size_t count = std::min<size_t>(k_page, found.size() - from);
    request.answer(found.data() + from, count * sizeof(SectionRecord));
}

void on_search(RecorderModel &model, CoreRequest &request)
{
    PlaybackState &state = state_of(model);
    const auto search = request.arg<SearchRequest>();
    const int channel = first_marked(search.channel_mask, sizeof search.channel_mask);
    // An unparsable time is -1; with both at -1 no section satisfies the overlap test, so the
    // answer is empty.
    const int64_t start = local_time(search.start_time), end = local_time(search.end_time);
    const int sid = state.next_search;
    // The id wraps, so the oldest stored search under this id is cleared and overwritten.
    state.next_search = (state.next_search + 1) % PLAYBACK_SLOTS;
    std::vector<SectionRecord> &found = state.searches[sid];
    found.clear();
    if (channel >= 0)
        for (const Section &s : state.index[channel])
            if (s.end > start && s.start < end) {
                SectionRecord record{};
                record.cam_id = channel;
                record.sid = sid;
                record.record_type = s.type;
                copy_text(record.start_time, local_text(s.start));
                copy_text(record.end_time, local_text(s.end));
                found.push_back(record);
            }
    answer_page(request, found, 1);
}

void on_search_page(RecorderModel &model, CoreRequest &request)
{
    const auto page = request.arg<SearchPageRequest>();
    const auto &searches = state_of(model).searches;
    const auto found = searches.find(page.sid);
    // An unknown or closed search id answers as an empty result, not an error.
    answer_page(request, found != searches.end() ? found->second : std::vector<SectionRecord>{}, page.page);
}

void on_search_close(RecorderModel &model, CoreRequest &request)
{
    const auto list = request.arg<SessionList>();
    // count is clamped so a bad count cannot read past the sid array.
    for (int i = 0; i < std::clamp(list.count, 0, PLAYBACK_SLOTS); ++i)
        state_of(model).searches.erase(list.sid[i]);
}

void on_calendar(RecorderModel &model, CoreRequest &request)
{
    const auto calendar = request.arg<CalendarRequest>();
    CalendarAnswer answer{};
    const int channel = first_marked(calendar.channel_mask, sizeof calendar.channel_mask);
    // A day is marked when any section starts in it, so sections are bucketed by start only.
    if (channel >= 0)
        for (const Section &s : state_of(model).index[channel]) {
            const time_t t = static_cast<time_t>(s.start);
            struct tm local {};
            localtime_r(&t, &local);
            if (local.tm_year + 1900 == calendar.year && local.tm_mon + 1 == calendar.month)
                answer.days[local.tm_mday - 1] = 1;
        }
    request.answer_record(answer);
}

// A session needs recordings on its channel; the channel's in_use flag itself is not consulted.
int start_session(RecorderModel &model, int channel, int64_t play_time)
{
    PlaybackState &state = state_of(model);
    if (channel < 0 || channel >= PLAYBACK_SLOTS || state.index[channel].empty())
        return -1;
    const int sid = state.next_session;
    state.next_session = (state.next_session + 1) % PLAYBACK_SLOTS;
    // The session starts unpaused at speed 1, anchored at the current simulated elapsed time.
    state.sessions[sid] = Session{channel, static_cast<double>(play_time), model.clock.elapsed()};
    return sid;
}

void on_playback_start(RecorderModel &model, CoreRequest &request)
{
    const auto start = request.arg<PlaybackStartRecord>();
    request.answer_record(int32_t{start_session(model, start.channel_id, local_time(start.play_time))});
}

void on_mask_playback(RecorderModel &model, CoreRequest &request)
{
    const auto start = request.arg<MaskPlaybackRecord>();
    int channel = -1;
    // Channel c is bit c%32 of word c/32, so channel 37 is bit 5 of the second word; the lowest
    // set bit wins.
    for (int c = 0; c < PLAYBACK_SLOTS && channel < 0; ++c)
        if (static_cast<uint32_t>(start.masks[c / 32]) & (1u << (c % 32)))
            channel = c;
    MaskPlaybackAnswer answer{};
    // Here play_time is already seconds since 1970, not text.
    answer.sid = start_session(model, channel, start.play_time);
    answer.result = answer.sid >= 0 ? 0 : -1;
    copy_text(answer.real_play_time, local_text(start.play_time));
    request.answer_record(answer);
}

// The address is derived from the id alone, so it is answered whether or not such a session
// exists.
void on_playback_address(RecorderModel &model, CoreRequest &request)
{
    const int sid = request.arg<int32_t>();
    PlaybackAddress address{};
    address.session_id = sid;
    address.port = 554;
    copy_text(address.source_path, "/playback/" + std::to_string(sid));
    (void)model;
    request.answer_record(address);
}

double play_time_now(const RecorderModel &model, const Session &s)
{
    // Example: play_time 1000, since 50, clock at 60, speed 4 gives 1040; paused it stays 1000.
    return s.paused ? s.play_time : s.play_time + (model.clock.elapsed() - s.since) * s.speed;
}

Session *session_of(RecorderModel &model, int sid)
{
    auto found = state_of(model).sessions.find(sid);
    return found != state_of(model).sessions.end() ? &found->second : nullptr;
}

// Sets a session's play time (or pause state, speed) from now on.
void settle(RecorderModel &model, Session &s)
{
    s.play_time = play_time_now(model, s);
    s.since = model.clock.elapsed();
}

void on_play_time(RecorderModel &model, CoreRequest &request)
{
    const Session *s = session_of(model, request.arg<int32_t>());
    // Unknown sessions answer 0; the position is truncated to whole seconds.
    request.answer_record(int32_t{s != nullptr ? static_cast<int32_t>(play_time_now(model, *s)) : 0});
}

template <typename Change> void for_each_listed_session(RecorderModel &model, const CoreRequest &request, Change &&change)
{
    const auto list = request.arg<SessionList>();
    for (int i = 0; i < std::clamp(list.count, 0, PLAYBACK_SLOTS); ++i)
        if (Session *s = session_of(model, list.sid[i])) {
            settle(model, *s);
            // The second argument is the speed from the list entry at the same position as the
            // session id.
            change(*s, list.speed[i]);
        }
}

void on_stop(RecorderModel &model, CoreRequest &request)
{
    const auto list = request.arg<SessionList>();
    for (int i = 0; i < std::clamp(list.count, 0, PLAYBACK_SLOTS); ++i)
        state_of(model).sessions.erase(list.sid[i]);
}
// Ends a single session given by id; on_stop ends a list of them.
void on_session_end(RecorderModel &model, CoreRequest &request) { state_of(model).sessions.erase(request.arg<int32_t>()); }
void on_pause(RecorderModel &model, CoreRequest &request)
{
    for_each_listed_session(model, request, [](Session &s, int) { s.paused = true; });
}
void on_fast(RecorderModel &model, CoreRequest &request)
{
    for_each_listed_session(model, request, [](Session &s, int speed) { s.speed = std::clamp(speed, 1, 64); });
}
void on_resume(RecorderModel &model, CoreRequest &request)
{
    if (Session *s = session_of(model, request.arg<int32_t>())) {
        // settle while paused leaves play_time unchanged but moves since to now, so the paused
        // interval is never counted as playback.
        settle(model, *s);
        s->paused = false;
    }
}
void on_speed_mask(RecorderModel &model, CoreRequest &request)
{
    const auto record = request.arg<SpeedMaskRecord>();
    // Here the mask's position is the session id, not a channel; the same handler serves the slow
    // and speed requests, and any speed below 1 becomes 1.
    for (int i = 0; i < PLAYBACK_SLOTS; ++i)
        if (record.mask[i] == '1')
            if (Session *s = session_of(model, i)) {
                settle(model, *s);
                s->speed = std::clamp(record.speed, 1, 64);
            }
}

void on_jump(RecorderModel &model, CoreRequest &request)
{
    const auto jump = request.arg<JumpRecord>();
    const int64_t to = local_time(field_text(jump.jump_time).data());
    int moved = 0;
    // An unparsable jump time is -1 and ends the loop before any session moves; a jump does not
    // change pause or speed.
    for (int i = 0; i < std::clamp(jump.num, 0, PLAYBACK_SLOTS) && to >= 0; ++i)
        if (Session *s = session_of(model, jump.sid[i])) {
            s->play_time = static_cast<double>(to);
            s->since = model.clock.elapsed();
            ++moved;
        }
    // -1 unless at least one listed session existed.
    request.answer_record(int32_t{moved > 0 ? 0 : -1});
}

void on_transcoding(RecorderModel &model, CoreRequest &request)
{
    const auto record = request.arg<TranscodingRecord>();
    Session *s = session_of(model, record.sid);
    // Both rows share this handler; only REQ_TRANSCODING_SET changes the mode, the other just
    // reports it. An unknown session reports mode -1.
    if (s != nullptr && request.request_id == REQ_TRANSCODING_SET)
        s->transcoding = record.trancodingmode;
    request.answer_record(TranscodingState{record.ch, record.sid, s != nullptr ? s->transcoding : -1});
}

void on_live_start(RecorderModel &model, CoreRequest &request)
{
    const auto start = request.arg<LiveStartRecord>();
    LiveAddress live{};
    live.channel = start.id;
    live.port = 554;
    // A channel not in use gets result -1 with empty addresses and is not marked live.
    live.result = in_use(model, start.id) ? 0 : -1;
    if (live.result == 0) {
        state_of(model).live[start.id] = true;
        copy_text(live.rtsp_addr, "rtsp://" + model.network.address + ":554/live/ch" + std::to_string(start.id) + "_" +
                                      std::to_string(start.stream_type));
        copy_text(live.res_path, "/live/ch" + std::to_string(start.id) + "_" + std::to_string(start.stream_type));
    }
    request.answer_record(live);
}
void on_live_stop(RecorderModel &model, CoreRequest &request)
{
    const int channel = request.arg<int32_t>();
    if (channel >= 0 && channel < PLAYBACK_SLOTS)
        state_of(model).live[channel] = false;
}
void on_live_stop_all(RecorderModel &model, CoreRequest &) { state_of(model).live.fill(false); }

void on_rtsp_addresses(RecorderModel &model, CoreRequest &request)
{
    std::vector<ChannelRtspRecord> records;
    // Builds one record per channel and answers them as a packed array.
    for (int c = 0; c < PLAYBACK_SLOTS && in_use(model, c); ++c) {
        ChannelRtspRecord r{};
        r.channel = c;
        // A channel with no camera address gets empty main and sub URLs.
        copy_text(r.main, model.channels[c].camera_address.empty() ? "" : "rtsp://" + model.channels[c].camera_address + "/main");
        copy_text(r.sub, model.channels[c].camera_address.empty() ? "" : "rtsp://" + model.channels[c].camera_address + "/sub");
        r.main_port = r.sub_port = 554;
        copy_text(r.main_username, "admin");
        copy_text(r.sub_username, "admin");
        copy_text(r.main_res_path, "/live/ch" + std::to_string(c) + "_0");
        copy_text(r.sub_res_path, "/live/ch" + std::to_string(c) + "_1");
        records.push_back(r);
    }
    request.answer(records.data(), records.size() * sizeof(ChannelRtspRecord));
}

void on_external_ports(RecorderModel &, CoreRequest &request) { request.answer_record(ExternalPorts{0, 0}); }

void on_image_read(RecorderModel &model, CoreRequest &request)
{
    const int channel = request.arg<int32_t>();
    ImageAdjustAnswer image{};
    // A channel not in use answers with result -1 and otherwise-zero values.
    image.result = -1;
    if (in_use(model, channel))
        image = state_of(model).images[channel];
    request.answer_record(image);
}
void on_image_set(RecorderModel &model, CoreRequest &request)
{
    const auto set = request.arg<ImageAdjustRecord>();
    // Out-of-range ids are ignored; the stored answer is replaced whole, not merged field by
    // field.
    if (set.id >= 0 && set.id < PLAYBACK_SLOTS)
        state_of(model).images[set.id] = ImageAdjustAnswer{0, set.brightness, set.contrast, set.saturation, set.sharpness,
                                                           set.noise_reduction, set.i2ddnr, 0};
}
void on_busy_test(RecorderModel &, CoreRequest &request) { request.answer_record(int32_t{0}); }

// The fixture's frames: each JPEG from its start marker to its end marker.
std::vector<std::pair<size_t, size_t>> clip_frames()
{
    std::vector<std::pair<size_t, size_t>> frames;
    const unsigned char *b = k_clip_fixture;
    size_t start = 0;
    // Each end marker closes a frame from the most recent start marker, giving (offset, length)
    // with the two-byte end marker included: a start at 100 and an end marker at 198 give (100,
    // 100).
    for (size_t i = 0; i + 1 < k_clip_fixture_size; ++i) {
        if (b[i] == 0xff && b[i + 1] == 0xd8)
            start = i;
        else if (b[i] == 0xff && b[i + 1] == 0xd9)
            frames.emplace_back(start, i + 2 - start);
    }
    return frames;
}

void on_download(RecorderModel &model, CoreRequest &request)
{
    const auto download = request.arg<DownloadRequest>();
    const int64_t start = local_time(download.start), end = local_time(download.end);
    // The marker file is created before any piece and removed after the last, so its existence
    // shows a download is in progress.
    const std::string marker = nvr_path(DOWNLOAD_MARKER);
    if (FILE *f = std::fopen(marker.c_str(), "w"))
        std::fclose(f);
    ++state_of(model).downloads;
    const std::vector<std::pair<size_t, size_t>> frames = clip_frames();
    // A reversed or failed span clamps to 0 seconds and sends only the end piece.
    const int64_t seconds = std::clamp<int64_t>(end - start, 0, k_clip_max_seconds);
    const bool recorded = download.channel >= 0 && download.channel < PLAYBACK_SLOTS &&
                          !state_of(model).index[download.channel].empty();
    // Example: a 90-second span on a recorded channel gives 900 frames, cycling through the
    // fixture's frames by index modulo their count.
    const int count = recorded && start >= 0 ? static_cast<int>(seconds * k_clip_rate) : 0;
    std::string piece;
    bool open = true;
    for (int n = 0; n < count && open && !frames.empty(); ++n) {
        const auto [offset, size] = frames[static_cast<size_t>(n) % frames.size()];
        DownloadPiece head;
        // Only the header part is zeroed, since the frame bytes are appended separately after it.
        std::memset(&head, 0, offsetof(DownloadPiece, data));
        FrameHeader &h = head.header;
        h.magic = FRAME_HEADER_MAGIC;
        h.media = FRAME_MEDIA_VIDEO;
        std::memcpy(h.codec, "MJPG", 4);
        h.width = k_clip_width;
        h.height = k_clip_height;
        h.frame_rate = k_clip_rate;
        h.key_frame = 1;
        h.channel = download.channel;
        // Microseconds at 10 frames per second: frame 25 is stamped 2500000.
        h.timestamp = int64_t{n} * 1000000 / k_clip_rate;
        h.size = static_cast<int32_t>(size);
        h.sequence = n;
        head.piece_length = static_cast<int32_t>(size);
        piece.assign(reinterpret_cast<const char *>(&head), offsetof(DownloadPiece, data));
        piece.append(reinterpret_cast<const char *>(k_clip_fixture) + offset, size);
        // A false return means the stream closed; the loop stops and the end piece is not sent.
        open = request.stream(request.response_id, piece.data(), piece.size());
    }
    DownloadPiece end_piece;
    std::memset(&end_piece, 0, offsetof(DownloadPiece, data));
    // The end piece carries no data, only the end marker as its length.
    end_piece.piece_length = DOWNLOAD_PIECE_END;
    if (open)
        request.stream(request.response_id, &end_piece, offsetof(DownloadPiece, data));
    unlink(marker.c_str());
}

// Removes the marker left by on_download.
void on_download_cleared(RecorderModel &, CoreRequest &) { unlink(nvr_path(DOWNLOAD_MARKER).c_str()); }

// Answers handlers reply to the request; Observes handlers only update state and never answer.
// Some handlers are registered under two keys and tell them apart by request id or treat them
// alike.
constexpr FamilyHandler k_playback[] = {
    {Role::Answers, row("/4000"), on_search},
    {Role::Answers, row("/4023"), on_search_page},
    {Role::Observes, request(REQ_SEARCH_CLOSE), on_search_close},
    {Role::Observes, request(REQ_SESSION_END), on_session_end},
    {Role::Answers, row("/2013"), on_calendar},
    {Role::Answers, row("/4001"), on_playback_start},
    {Role::Answers, row("/4020"), on_mask_playback},
    {Role::Answers, request(REQ_PLAYBACK_ADDRESS), on_playback_address},
    {Role::Answers, row("/4002"), on_play_time},
    {Role::Observes, request(REQ_PLAYBACK_STOP), on_stop},
    {Role::Observes, request(REQ_PLAYBACK_PAUSE), on_pause},
    {Role::Observes, request(REQ_PLAYBACK_RESUME), on_resume},
    {Role::Observes, request(REQ_PLAYBACK_FAST), on_fast},
    {Role::Observes, request(REQ_PLAYBACK_SLOW), on_speed_mask},
    {Role::Observes, request(REQ_PLAYBACK_SPEED), on_speed_mask},
    {Role::Answers, row("/4009"), on_jump},
    {Role::Answers, row("/4025"), on_transcoding},
    {Role::Answers, row("/4026"), on_transcoding},
    {Role::Answers, row("/4010"), on_live_start},
    {Role::Observes, request(REQ_LIVE_STOP), on_live_stop},
    {Role::Observes, request(REQ_LIVE_STOP_ALL), on_live_stop_all},
    {Role::Answers, row("/4018"), on_rtsp_addresses},
    {Role::Answers, row("/4021"), on_external_ports},
    {Role::Answers, row("/3000"), on_image_read},
    {Role::Observes, request(REQ_IMAGE_SET), on_image_set},
    {Role::Answers, row("/3004"), on_busy_test},
    {Role::Answers, row("/4013"), on_download},
    {Role::Observes, request(REQ_DOWNLOAD_CLEARED), on_download_cleared},
};

} // namespace

CORESIM_FAMILY(playback, k_playback);
