// PTZ settings kept in the config database: the serial (RS-485) PTZ port of each channel, the PTZ
// speeds stored for it, and its eight tours of 48 points; plus whether a channel's camera supports
// PTZ at all (asked of the core daemon).
//
// A tour's points come from the request's "path": n = min("rowsize", the array's length, 48); each
// point takes the members its element carries, and the points from n on keep what is stored. The
// stored table is changed in one transaction keyed by the request's channel, so a channel whose
// table was never stored starts from zeros and never takes another channel's tours.
#include <algorithm>
#include <cstring>
#include <memory>

#include "json_encodings.h"
#include "ptz.h"

namespace {

constexpr auto k_port_answer = fields_in_order<PtzPortRecord>(
    {"camId", "connectType", "baudRate", "dataBits", "stopBits", "parityType", "protocol", "address"});

// The request's tour (1-8, checked by the row) as an index.
int tour_index_of(const JsonRequest &body) { return body.int_of("tourid") - 1; }

// Calls take(i, element) for each point i below min(rowsize, path length, 48) whose element is an
// object; returns that bound.
template <typename Take> int for_each_path_point(const JsonRequest &body, Take &&take)
{
    json_object *path = body.array("path");
    const int points = std::clamp(std::min(body.int_of("rowsize"), json_array_count(path)), 0, PTZ_TOUR_POINTS);
    for (int i = 0; i < points; ++i)
        if (json_object *element = json_element(path, i); json_object_is_type(element, json_type_object))
            take(i, element);
    return points;
}

void answer_ptz_support(const DaemonAnswer &answer, bool as_text)
{
    int32_t support;
    std::memcpy(&support, answer.payload, sizeof support);
    if (as_text) {
        kit_answer_text(support == -1 ? "-1" : "0");
        return;
    }
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "res", support);
    kit_answer_json(result.get());
}

} // namespace

// ---- serial PTZ port ----------------------------------------------------------------------------------

int on_get_ptz_port(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    PtzPortRecord port{};
    read_ptz_port(VKDB_MAIN, &port, body.int_of("chnid"));
    JsonPtr result(json_object_new_object());
    record_to_json(k_port_answer, &port, result.get());
    kit_answer_json(result.get());
    return 0;
}

// Every listed channel (the first "cnt" elements of "chnid" that name one, each once) gets the
// request's port settings; the daemon hears of each channel and the log records each.
int on_set_ptz_ports(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const uint64_t listed = get_copy_flag_by_json(body.get(), "chnid", "cnt");
    PtzPortRecord settings{};
    body.fill(record_fields<PtzPortRecord>(), &settings);
    vkdb_atomic(VKDB_MAIN, [&] {
        for (int channel = 0; channel < EVENT_CHANNELS; ++channel)
            if (listed & (uint64_t{1} << channel)) {
                settings.channel = channel;
                write_ptz_port(VKDB_MAIN, &settings);
            }
        return true;
    });
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel)
        if (listed & (uint64_t{1} << channel)) {
            kit_notice(REQ_PTZ_PORT_CHANGED, int32_t{channel});
            ptz_log(PTZ_LOG_SETTINGS, channel);
        }
    kit_answer_ok();
    return 0;
}

// ---- PTZ support ----------------------------------------------------------------------------------------

int on_get_ptz_support_text(const char *request) { return exchange_channel(request, "camId"); }

bool on_get_ptz_support_text_cb(const DaemonAnswer &answer)
{
    answer_ptz_support(answer, true);
    return true;
}

int on_cgi_get_ptz_support(const char *request) { return exchange_channel(request, "chnid"); }

bool on_cgi_get_ptz_support_cb(const DaemonAnswer &answer)
{
    answer_ptz_support(answer, false);
    return true;
}

// ---- stored speeds ----------------------------------------------------------------------------------------

int on_get_ptz_speed(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    PtzSpeedRecord speed{};
    read_ptz_speed(VKDB_MAIN, &speed, body.int_of("camId"));
    JsonPtr result(json_object_new_object());
    record_to_json(record_fields<PtzSpeedRecord>(), &speed, result.get());
    kit_answer_json(result.get());
    return 0;
}

// The speeds the request carries replace the stored ones of camId; the others stay.
int on_set_ptz_speed(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("camId");
    kit_update_record<PtzSpeedRecord>(k_kind_ptz_speed, channel, [&](PtzSpeedRecord &speed) {
        body.fill(record_fields<PtzSpeedRecord>(), &speed);
        return true;
    });
    kit_answer_ok();
    ptz_log(PTZ_LOG_SETTINGS, channel);
    return 0;
}

// ---- tours --------------------------------------------------------------------------------------------------

// The camera gets the tour's first n points as they stand in the table after the change.
int on_set_ptz_tour(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chn");
    const int tour = tour_index_of(body);
    TourSetPayload payload{};
    payload.chn = channel;
    payload.tourid = tour + 1;
    kit_update_record<PtzTourTable>(k_kind_ptz_tour, channel, [&](PtzTourTable &table) {
        TourPoint *points = table.tours[tour].points;
        payload.rowsize = for_each_path_point(body, [&](int i, json_object *element) {
            record_from_json(record_fields<TourPoint>(), element, &points[i]);
        });
        std::copy_n(points, payload.rowsize, payload.points);
        return true;
    });
    kit_notice(REQ_PTZ_TOUR_SET, payload);
    kit_answer_ok();
    ptz_log(PTZ_LOG_SETTINGS, channel);
    return 0;
}

// A fisheye view's tour lives in the camera only: nothing is stored.
int on_set_ptz_fisheye_tour(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    auto payload = std::make_unique<FisheyeTourPayload>();
    std::memset(payload.get(), 0, sizeof *payload);
    payload->chn = body.int_of("chn");
    payload->stream_id = body.int_of("streamId");
    payload->tour_index = tour_index_of(body);
    TourColumns &tour = payload->tours[payload->tour_index];
    for_each_path_point(body, [&](int i, json_object *element) {
        TourPoint point{};
        record_from_json(record_fields<TourPoint>(), element, &point);
        tour.preset[i] = point.preset;
        tour.time[i] = point.time;
        tour.speed[i] = point.speed;
    });
    kit_notice(REQ_PTZ_FISHEYE_TOUR, *payload);
    kit_answer_ok();
    ptz_log(PTZ_LOG_SETTINGS, payload->chn);
    return 0;
}

// Clearing a tour empties its presets; the times and speeds stay for the next points set.
int on_set_ptz_tour_clear(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chn");
    const int tour = tour_index_of(body);
    kit_update_record<PtzTourTable>(k_kind_ptz_tour, channel, [&](PtzTourTable &table) {
        for (TourPoint &point : table.tours[tour].points)
            point.preset = 0;
        return true;
    });
    TourCommand command{};
    body.fill(record_fields<TourCommand>(), &command);
    kit_notice(REQ_PTZ_TOUR_CLEAR, command);
    kit_answer_ok();
    ptz_log(PTZ_LOG_SETTINGS, channel);
    return 0;
}
