// Smart analytics (VCA) of the cameras: the detection rules (region entrance and exit, advanced
// motion, tamper, loitering, human detection, object left / removed), line crossing, people
// counting, the camera-wide VCA settings, fisheye mode and zoom state. The rules live in the
// cameras: every request here is one exchange with the core daemon, which relays it. A set that
// carries a "dialog" also stores the actions of its smart event (smart_events.cpp).
//
// The detection rules share one shape: a get sends the channel and answers some of the record's
// fields, a set fills a cleared record from the request's keys, its region entries and copyChn,
// stores the dialog, and answers the daemon's result. One table row per pair drives both.
//
// Lines and boxes are edited in a 460 x 260 frame in the browser and kept in camera pixels. A
// camera that reports a width or height of 0 or less has no frame to convert to: its values are
// answered as they are. Products of request values and sizes are taken in 64 bits and the results
// held to the int32 range.
//
// Codes: /6130-/6147 (but /6148-/6151, smart_events.cpp), /6154, /6157, /6171, /6172, /6189,
// /6192-/6197 (request table in video.cpp).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "ipc.h"
#include "json_encodings.h"
#include "json_read.h"
#include "kit.h"
#include "video.h"
#include "web_utils.h"

namespace {

// ---- the editor frame -------------------------------------------------------------------------------

constexpr int FRAME_WIDTH = 460;
constexpr int FRAME_HEIGHT = 260;

int32_t clamp_int32(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Camera pixels to the frame: (v * frame + size / 2) / size; unconverted without a size.
int32_t to_frame(int32_t value, int32_t size, int frame)
{
    if (size <= 0)
        return value;
    return clamp_int32((int64_t{value} * frame + size / 2) / size);
}
// The frame to camera pixels: (v * size + frame / 2) / frame, at least 1.
int32_t to_camera(int32_t value, int32_t size, int frame)
{
    return std::max<int32_t>(1, clamp_int32((int64_t{value} * size + frame / 2) / frame));
}

struct Resolution {
    int32_t width;
    int32_t height;
};

// "x1;y1;x2;y2"
std::string position_text(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    char text[64];
    snprintf(text, sizeof text, "%d;%d;%d;%d", x1, y1, x2, y2);
    return text;
}
std::string frame_position(const VcaLine &line, Resolution camera)
{
    return position_text(to_frame(line.x1, camera.width, FRAME_WIDTH), to_frame(line.y1, camera.height, FRAME_HEIGHT),
                         to_frame(line.x2, camera.width, FRAME_WIDTH), to_frame(line.y2, camera.height, FRAME_HEIGHT));
}

// The four numbers of a "position" text split at ';' (missing ones 0, each read by the atoi rule).
std::array<int32_t, 4> position_numbers(std::string_view text)
{
    std::array<int32_t, 4> numbers{};
    for (int32_t &number : numbers) {
        const size_t end = std::min(text.find(';'), text.size());
        number = request_atoi(std::string(text.substr(0, end)).c_str());
        if (end == text.size())
            break;
        text.remove_prefix(end + 1);
    }
    return numbers;
}
// A line of the frame ("position" of `entry`) in camera pixels, each point at least 1.
void camera_line(json_object *entry, Resolution camera, int32_t &x1, int32_t &y1, int32_t &x2, int32_t &y2)
{
    const auto n = position_numbers(json_member_text(entry, "position"));
    x1 = to_camera(n[0], camera.width, FRAME_WIDTH);
    y1 = to_camera(n[1], camera.height, FRAME_HEIGHT);
    x2 = to_camera(n[2], camera.width, FRAME_WIDTH);
    y2 = to_camera(n[3], camera.height, FRAME_HEIGHT);
}

// ---- small helpers ----------------------------------------------------------------------------------

// Up to `places` elements of a request array: never more than the array holds.
int element_count(json_object *array, int places) { return std::clamp(json_array_count(array), 0, places); }

template <typename T> T record_of(const DaemonAnswer &answer)
{
    T record;
    std::memcpy(&record, answer.payload, sizeof record);
    return record;
}

void answer_fields(std::span<const RecordField> fields, const void *record)
{
    JsonPtr answer(json_object_new_object());
    record_to_json(fields, record, answer.get());
    kit_answer_json(answer.get());
}

uint64_t copy_mask_of(const char (&copy_chn)[65]) { return get_channel_mask(copy_chn, sizeof copy_chn); }

// ---- the detection rules ----------------------------------------------------------------------------

// Where a record keeps its four region entries, and the keys of one entry.
struct RegionLayout {
    uint32_t regions_offset;
    uint32_t region_type_offset;
    std::span<const RecordField> entry_fields;
    uint32_t polygons_offset; // inside an entry
};
constexpr RegionLayout k_detection_regions{offsetof(VcaDetectionRecord, regions), offsetof(VcaDetectionRecord, region_type),
                                           k_vca_region_entry_fields, offsetof(VcaRegion, polygons)};
constexpr RegionLayout k_object_left_regions{offsetof(ObjectLeftRecord, regions), offsetof(ObjectLeftRecord, region_type),
                                             record_fields<ObjectLeftRegion>(), offsetof(ObjectLeftRegion, polygons)};
static_assert(sizeof(VcaRegion) == sizeof(ObjectLeftRegion));

// One get/set pair. Region entrance and exit share a pair: "type" 0 is the entrance, any other
// the exit (event and requests [1]).
struct DetectionPair {
    const char *get_code;
    const char *set_code;
    int events[2];
    int get_requests[2];
    int set_requests[2];
    uint32_t record_size;
    std::span<const RecordField> fields; // what the set stores
    size_t answered;                     // the first `answered` fields are the get's answer
    const RegionLayout *regions;         // null: no region entries
    uint32_t copy_chn_offset;
};
constexpr DetectionPair k_detection_pairs[] = {
    {"/6132", "/6133", {SMART_REGION_ENTRANCE, SMART_REGION_EXIT}, {REQ_REGION_ENTRANCE_GET, REQ_REGION_EXIT_GET},
     {REQ_REGION_ENTRANCE_SET, REQ_REGION_EXIT_SET}, sizeof(VcaDetectionRecord), k_region_fields, 6, &k_detection_regions,
     offsetof(VcaDetectionRecord, copy_chn)},
    {"/6134", "/6135", {SMART_ADVANCED_MOTION, SMART_ADVANCED_MOTION}, {REQ_ADVANCED_MOTION_GET, REQ_ADVANCED_MOTION_GET},
     {REQ_ADVANCED_MOTION_SET, REQ_ADVANCED_MOTION_SET}, sizeof(VcaDetectionRecord), k_advanced_motion_fields, 7,
     &k_detection_regions, offsetof(VcaDetectionRecord, copy_chn)},
    {"/6136", "/6137", {SMART_TAMPER, SMART_TAMPER}, {REQ_TAMPER_GET, REQ_TAMPER_GET}, {REQ_TAMPER_SET, REQ_TAMPER_SET},
     sizeof(VcaDetectionRecord), k_tamper_fields, 2, nullptr, offsetof(VcaDetectionRecord, copy_chn)},
    {"/6140", "/6141", {SMART_LOITERING, SMART_LOITERING}, {REQ_LOITERING_GET, REQ_LOITERING_GET},
     {REQ_LOITERING_SET, REQ_LOITERING_SET}, sizeof(VcaDetectionRecord), k_loitering_fields, 7, &k_detection_regions,
     offsetof(VcaDetectionRecord, copy_chn)},
    {"/6142", "/6143", {SMART_HUMAN, SMART_HUMAN}, {REQ_HUMAN_GET, REQ_HUMAN_GET}, {REQ_HUMAN_SET, REQ_HUMAN_SET},
     sizeof(VcaDetectionRecord), k_human_fields, 2, nullptr, offsetof(VcaDetectionRecord, copy_chn)},
    {"/6172", "/6171", {SMART_OBJECT_LEFT, SMART_OBJECT_LEFT}, {REQ_OBJECT_LEFT_GET, REQ_OBJECT_LEFT_GET},
     {REQ_OBJECT_LEFT_SET, REQ_OBJECT_LEFT_SET}, sizeof(ObjectLeftRecord), k_object_left_fields, 7,
     &k_object_left_regions, offsetof(ObjectLeftRecord, copy_chn)},
};
constexpr uint32_t k_largest_detection_record = std::max(sizeof(VcaDetectionRecord), sizeof(ObjectLeftRecord));

const DetectionPair *running_pair(bool set)
{
    const RequestRow *row = current_request_row();
    if (row == nullptr)
        return nullptr;
    for (const DetectionPair &pair : k_detection_pairs)
        if (std::strcmp(row->code, set ? pair.set_code : pair.get_code) == 0)
            return &pair;
    return nullptr;
}

// Region entries of "regionInfo": each entry's keys, and the polygons of its "region" array:
// entry 0's first polygon always, its others only for a region type above 1.
void fill_regions(char *record, const RegionLayout &layout, json_object *region_info)
{
    int32_t region_type;
    std::memcpy(&region_type, record + layout.region_type_offset, sizeof region_type);
    if (region_type == 0 || region_info == nullptr)
        return;
    for (int i = 0; i < element_count(region_info, VCA_REGIONS); ++i) {
        json_object *entry = json_element(region_info, i);
        if (!json_object_is_type(entry, json_type_object))
            continue;
        char *place = record + layout.regions_offset + i * sizeof(VcaRegion);
        record_from_json(layout.entry_fields, entry, place);
        json_object *polygons = json_member_array(entry, "region");
        const int count = element_count(polygons, region_type > 1 ? VCA_REGION_POLYGONS : 1);
        for (int p = 0; p < count; ++p) {
            json_object *polygon = json_element(polygons, p);
            if (json_object_is_type(polygon, json_type_object))
                record_from_json(record_fields<VcaPolygon>(), polygon,
                                 place + layout.polygons_offset + p * sizeof(VcaPolygon));
        }
    }
}

// The event a region request means: the pair's first for "type" 0 (or none), else its second.
int variant_of(const JsonRequest &body) { return body.int_or("type", 0) == 0 ? 0 : 1; }

} // namespace

int on_get_vca_detection(const char *request)
{
    JsonRequest body;
    const DetectionPair *pair = running_pair(false);
    if (pair == nullptr || !kit_read_json(request, body))
        return 0;
    kit_exchange_request(pair->get_requests[variant_of(body)], static_cast<int32_t>(body.int_of("channel")));
    return 0;
}

bool on_get_vca_detection_cb(const DaemonAnswer &answer)
{
    const DetectionPair *pair = running_pair(false);
    if (pair == nullptr)
        return false;
    // The row's record size is the pair's: the payload holds at least one whole record.
    answer_fields(pair->fields.first(pair->answered), answer.payload);
    return true;
}

int on_set_vca_detection(const char *request)
{
    JsonRequest body;
    const DetectionPair *pair = running_pair(true);
    if (pair == nullptr || !kit_read_json(request, body))
        return 0;
    const int variant = variant_of(body);
    auto record = std::make_unique<char[]>(k_largest_detection_record);
    std::memset(record.get(), 0, k_largest_detection_record);
    const int32_t channel = body.int_of("chnid");
    std::memcpy(record.get(), &channel, sizeof channel);
    record_from_json(pair->fields, body.get(), record.get());
    if (pair->regions != nullptr)
        fill_regions(record.get(), *pair->regions, body.array("regionInfo"));
    const uint64_t mask = get_channel_mask(record.get() + pair->copy_chn_offset, 65);
    save_smart_event_actions(pair->events[variant], body.object_member("dialog"), mask);
    kit_exchange_request(pair->set_requests[variant], record.get(), static_cast<int>(pair->record_size));
    return 0;
}

bool on_vca_result_cb(const DaemonAnswer &answer)
{
    int32_t result = -1;
    if (answer.count > 0)
        std::memcpy(&result, answer.payload, sizeof result);
    kit_answer_text(result == 0 ? "OK" : "FAILED");
    return true;
}

// ---- line crossing --------------------------------------------------------------------------------

namespace {

// The channel of a get ("channel", "chnid" or "id", as its row names it).
int32_t requested_channel(const JsonRequest &body)
{
    for (const char *key : {"channel", "chnid", "id"})
        if (body.has(key))
            return body.int_of(key);
    return 0;
}

int get_by_channel(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(requested_channel(body));
    return 0;
}

Resolution editor_resolution(const JsonRequest &body) { return {body.int_or("width", 0), body.int_or("height", 0)}; }

} // namespace

int on_get_line_crossing(const char *request) { return get_by_channel(request); }

bool on_get_line_crossing_cb(const DaemonAnswer &answer)
{
    const auto record = record_of<LineCrossingRecord>(answer);
    const Resolution camera{record.width, record.height};
    JsonPtr result(json_object_new_object());
    json_object *lines = json_object_new_array();
    for (const LineCrossingLine &place : record.lines) {
        json_object *line = json_object_new_object();
        json_put_int(line, "direction", place.line.direction);
        json_put_text(line, "position", frame_position(place.line, camera));
        json_object_array_add(lines, line);
    }
    json_object_object_add(result.get(), "line", lines);
    record_to_json(std::span(k_line_crossing_fields).first(4), &record, result.get());
    kit_answer_json(result.get());
    return true;
}

int on_set_line_crossing(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    LineCrossingRecord record{};
    record.chnid = body.int_of("chnid");
    record_from_json(k_line_crossing_fields, body.get(), &record);
    // The resolution is the editor's, for the conversion; the camera fills in its own in answers.
    const Resolution camera = editor_resolution(body);
    record.width = record.height = 0;
    json_object *lines = body.array("line");
    for (int i = 0; i < element_count(lines, VCA_LINES); ++i) {
        json_object *entry = json_element(lines, i);
        VcaLine &line = record.lines[i].line;
        camera_line(entry, camera, line.x1, line.y1, line.x2, line.y2);
        line.direction = json_member_int_or(entry, "direction", 0);
    }
    save_smart_event_actions(SMART_LINE_CROSSING, body.object_member("dialog"), copy_mask_of(record.copy_chn));
    kit_exchange(record);
    return 0;
}

int on_get_camera_line_crossing(const char *request) { return get_by_channel(request); }

bool on_get_camera_line_crossing_cb(const DaemonAnswer &answer)
{
    const auto record = record_of<CameraLineCrossingRecord>(answer);
    const Resolution camera{record.width, record.height};
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "chnid", record.chnid);
    record_to_json(std::span(k_camera_line_crossing_fields).first(3), &record, result.get());
    json_object *lines = json_object_new_array();
    for (const CameraLine &place : record.lines) {
        json_object *line = json_object_new_object();
        record_to_json(k_camera_line_fields, &place, line);
        json_put_text(line, "position", frame_position({place.x1, place.y1, place.x2, place.y2, 0}, camera));
        json_object_array_add(lines, line);
    }
    json_object_object_add(result.get(), "line", lines);
    kit_answer_json(result.get());
    return true;
}

int on_set_camera_line_crossing(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    CameraLineCrossingRecord record{};
    record.chnid = body.int_of("chnid");
    record_from_json(k_camera_line_crossing_fields, body.get(), &record);
    const Resolution camera = editor_resolution(body);
    json_object *lines = body.array("line");
    for (int i = 0; i < element_count(lines, VCA_LINES); ++i) {
        json_object *entry = json_element(lines, i);
        CameraLine &line = record.lines[i];
        camera_line(entry, camera, line.x1, line.y1, line.x2, line.y2);
        record_from_json(k_camera_line_fields, entry, &line);
        if (record.line_type != 2)
            continue;
        json_object *sub_lines = json_member_array(entry, "line");
        for (int s = 0; s < element_count(sub_lines, VCA_SUB_LINES); ++s) {
            json_object *sub_entry = json_element(sub_lines, s);
            VcaLine &sub = line.sub_lines[s];
            camera_line(sub_entry, camera, sub.x1, sub.y1, sub.x2, sub.y2);
            sub.direction = json_member_int_or(sub_entry, "direction", 0);
        }
    }
    save_smart_event_actions(SMART_LINE_CROSSING, body.object_member("dialog"), copy_mask_of(record.copy_chn));
    kit_exchange(record);
    return 0;
}

// ---- people counting ------------------------------------------------------------------------------

namespace {

// A field of an integer type as a number (I32 or U8), and stored from one.
int64_t field_number(const RecordField &field, const void *record)
{
    const char *place = static_cast<const char *>(record) + field.offset;
    if (field.type == FieldType::U8)
        return static_cast<uint8_t>(*place);
    int32_t value;
    std::memcpy(&value, place, sizeof value);
    return value;
}
void store_field_number(const RecordField &field, void *record, json_object *value)
{
    char *place = static_cast<char *>(record) + field.offset;
    int32_t number;
    if (field.type == FieldType::U8) {
        if (json_value_int(value, &number, 0, UINT8_MAX) == JsonMember::Valid)
            *place = static_cast<char>(number);
    } else if (json_value_int(value, &number) == JsonMember::Valid) {
        std::memcpy(place, &number, sizeof number);
    }
}

} // namespace

int on_get_people_counting(const char *request) { return get_by_channel(request); }

bool on_get_people_counting_cb(const DaemonAnswer &answer)
{
    const auto record = record_of<PeopleCountRecord>(answer);
    JsonPtr result(json_object_new_object());
    record_to_json(k_people_counting_fields, &record, result.get());
    for (const RecordField &field : k_people_counting_line_fields) {
        json_object *values = json_object_new_array();
        for (const PeopleCountLine &line : record.lines)
            json_object_array_add(values, json_object_new_int64(field_number(field, &line)));
        json_object_object_add(result.get(), field.key, values);
    }
    const Resolution camera{record.width, record.height};
    json_object *positions = json_object_new_array();
    for (const PeopleCountLine &line : record.lines)
        json_object_array_add(positions, json_object_new_string(frame_position({line.start_x, line.start_y, line.stop_x, line.stop_y, 0}, camera).c_str()));
    json_object_object_add(result.get(), "position", positions);
    kit_answer_json(result.get());
    return true;
}

int on_set_people_counting(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    PeopleCountRecord record{};
    record.chnid = channel;
    record_from_json(k_people_counting_fields, body.get(), &record);
    copy_text(record.copy_chn, body.text("copyChn"));
    for (const RecordField &field : k_people_counting_line_fields) {
        json_object *values = json_member_array(body.get(), field.key);
        for (int i = 0; i < element_count(values, VCA_LINES); ++i)
            store_field_number(field, &record.lines[i], json_element(values, i));
    }
    // The positions come as the camera takes them.
    json_object *positions = body.array("position");
    for (int i = 0; i < element_count(positions, VCA_LINES); ++i) {
        std::string_view text;
        if (json_value_text(json_element(positions, i), &text) != JsonMember::Valid)
            continue;
        const auto n = position_numbers(text);
        PeopleCountLine &line = record.lines[i];
        line.start_x = n[0], line.start_y = n[1], line.stop_x = n[2], line.stop_y = n[3];
    }

    // The people-counting event is on while any line counts.
    const bool counting = std::any_of(std::begin(record.lines), std::end(record.lines),
                                      [](const PeopleCountLine &line) { return line.line_enable != 0; });
    bool stored = false;
    vkdb_atomic(VKDB_MAIN, [&] {
        EventActionRecord event{};
        if (read_smart_event(VKDB_MAIN, &event, channel, SMART_PEOPLE_COUNTING) != 0)
            return false;
        event.chnid = channel;
        event.enable = counting ? 1 : 0;
        stored = write_smart_event(VKDB_MAIN, &event, SMART_PEOPLE_COUNTING) == 0;
        return stored;
    });
    if (!stored) {
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    kit_exchange(record);
    return 0;
}

int on_clear_people_count(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    PeopleCountClear payload{};
    payload.channel = body.int_of("channel");
    payload.line = body.int_or("line", 0);
    payload.resetdb = body.int_or("resetdb", 0);
    kit_exchange(payload);
    return 0;
}

// ---- VCA settings ---------------------------------------------------------------------------------

namespace {

// Even places of the box are horizontal, odd ones vertical.
void axis_sizes(size_t place, Resolution camera, int32_t *size, int *frame)
{
    *size = place % 2 == 0 ? camera.width : camera.height;
    *frame = place % 2 == 0 ? FRAME_WIDTH : FRAME_HEIGHT;
}

} // namespace

int on_get_vca_settings(const char *request) { return get_by_channel(request); }

bool on_get_vca_settings_cb(const DaemonAnswer &answer)
{
    const auto record = record_of<VcaSettingsRecord>(answer);
    JsonPtr result(json_object_new_object());
    record_to_json(k_vca_settings_fields, &record, result.get());
    json_object *position = json_object_new_object();
    for (size_t i = 0; i < std::size(k_vca_box_fields); ++i) {
        int32_t size;
        int frame;
        axis_sizes(i, {record.width, record.height}, &size, &frame);
        const int32_t value = static_cast<int32_t>(field_number(k_vca_box_fields[i], &record.box));
        json_put_int(position, k_vca_box_fields[i].key, std::max<int32_t>(1, to_frame(value, size, frame)));
    }
    json_object_object_add(result.get(), "position", position);
    kit_answer_json(result.get());
    return true;
}

int on_set_vca_settings(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    VcaSettingsRecord record{};
    record.chnid = body.int_of("chnid");
    record_from_json(k_vca_settings_fields, body.get(), &record);
    record.vca_type = 0; // the camera's to say
    json_object *box = json_element(body.array("position"), 0);
    for (size_t i = 0; i < std::size(k_vca_box_fields); ++i) {
        int32_t size;
        int frame;
        axis_sizes(i, {record.width, record.height}, &size, &frame);
        const RecordField &field = k_vca_box_fields[i];
        const int32_t value = json_member_int_or(box, field.key, 0);
        const int32_t pixels = to_camera(value, size, frame);
        std::memcpy(reinterpret_cast<char *>(&record.box) + field.offset, &pixels, sizeof pixels);
    }
    kit_exchange(record);
    return 0;
}

int on_get_camera_vca_settings(const char *request) { return get_by_channel(request); }

bool on_get_camera_vca_settings_cb(const DaemonAnswer &answer)
{
    const auto record = record_of<CameraVcaSettingsRecord>(answer);
    JsonPtr result(json_object_new_object());
    record_to_json(k_vca_settings_fields, &record, result.get());
    json_object *boxes = json_object_new_array();
    for (int b = 0; b < VCA_BOXES; ++b) {
        json_object *box = json_object_new_object();
        for (RecordField field : k_camera_vca_box_fields) {
            field.offset += b * sizeof(int32_t);
            record_to_json(std::span(&field, 1), &record, box);
        }
        json_put_int(box, "width", record.width);
        json_put_int(box, "height", record.height);
        json_object_array_add(boxes, box);
    }
    json_object_object_add(result.get(), "position", boxes);
    kit_answer_json(result.get());
    return true;
}

int on_set_camera_vca_settings(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    CameraVcaSettingsRecord record{};
    record.chnid = body.int_of("chnid");
    record_from_json(k_vca_settings_fields, body.get(), &record);
    record.vca_type = 0;
    copy_text(record.copy_chn, body.text("copyChn"));
    json_object *boxes = body.array("position");
    for (int b = 0; b < element_count(boxes, VCA_BOXES); ++b) {
        json_object *box = json_element(boxes, b);
        for (RecordField field : k_camera_vca_box_fields) {
            field.offset += b * sizeof(int32_t);
            record_from_json(std::span(&field, 1), box, &record);
        }
    }
    kit_exchange(record);
    return 0;
}

int on_get_vca_support(const char *request) { return get_by_channel(request); }

bool on_get_vca_support_cb(const DaemonAnswer &answer)
{
    const auto record = record_of<VcaSupportRecord>(answer);
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "support", answer.count > 0 ? record.support : -1);
    json_put_int(result.get(), "type", answer.count > 0 ? record.type : -1);
    kit_answer_json(result.get());
    return true;
}

// ---- fisheye and zoom -----------------------------------------------------------------------------

int on_get_fisheye_mode(const char *request) { return get_by_channel(request); }

bool on_get_fisheye_mode_cb(const DaemonAnswer &answer)
{
    const auto record = record_of<FisheyeMode>(answer);
    answer_fields(k_fisheye_mode_fields, &record);
    return true;
}

int on_set_fisheye_mode(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    FisheyeMode payload{};
    payload.chnid = body.int_of("chnid");
    record_from_json(std::span(k_fisheye_mode_fields).subspan(2), body.get(), &payload);
    kit_exchange(payload);
    return 0;
}

namespace {

FisheyeCamera fisheye_camera_of(const JsonRequest &body)
{
    FisheyeCamera camera{};
    record_from_json(record_fields<FisheyeCamera>(), body.get(), &camera);
    return camera;
}

// The fields of the first record; the JSON error when the answer holds none.
bool answer_first_record(const DaemonAnswer &answer, std::span<const RecordField> fields)
{
    if (answer.count < 1) {
        cgi_error_to_webserver(CGI_JSON);
        return true;
    }
    answer_fields(fields, answer.payload);
    return true;
}

} // namespace

int on_check_fisheye_camera(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(fisheye_camera_of(body));
    return 0;
}

bool on_check_fisheye_camera_cb(const DaemonAnswer &answer)
{
    return answer_first_record(answer, record_fields<FisheyeCameraCheck>());
}

int on_set_fisheye_camera(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    FisheyeCameraSet payload{};
    payload.camera = fisheye_camera_of(body);
    record_from_json(record_fields<FisheyeCameraSet>(), body.get(), &payload);
    kit_exchange(payload);
    return 0;
}

bool on_set_fisheye_camera_cb(const DaemonAnswer &answer)
{
    static constexpr RecordField k_res[] = {{"res", FieldType::I32, 0}};
    return answer_first_record(answer, k_res);
}

int on_get_camera_zoom_state(const char *request) { return get_by_channel(request); }

bool on_get_camera_zoom_state_cb(const DaemonAnswer &answer)
{
    const auto record = record_of<CameraZoomState>(answer);
    answer_fields(record_fields<CameraZoomState>(), &record);
    return true;
}
