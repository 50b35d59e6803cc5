// Cameras module, shared declarations: the handlers and answer builders of its families and the
// few helpers they share. The request rows are in camera.cpp; the families beside it:
//   camera_list.cpp     the camera list, a channel's stored camera, add, edit and delete, the
//                       protocol table, channel names and the small read-outs (PoE, IPv6)
//   camera_network.cpp  the network search, a camera's network settings (one or a batch), the
//                       connection and login tests, the cameras' models and firmware
//   camera_streams.cpp  stream capabilities and settings (one channel or several), the event
//                       stream, a camera's generic parameters and its type
#pragma once
#include <cstdint>
#include <cstring>

#include "camera_records.h"
#include "common/kit.h"

// camera_list.cpp
int on_get_camera_list(const char *request);        // /2001, /2007
int on_get_camera_info(const char *request);        // /2000
int on_set_camera_add(const char *request);         // /2004
int on_set_camera_edit(const char *request);        // /2003
int on_set_camera_delete(const char *request);      // /2005
int on_set_camera_transport(const char *request);   // /2031
int on_set_camera_login(const char *request);       // /2017
int on_get_camera_protocols(const char *request);   // /2008
int on_get_camera_names(const char *request);       // /2012
int on_get_poe_password(const char *request);       // /2016
int on_get_poe_ports(const char *request);          // /2018
int on_get_ipv6_support(const char *request);       // /2034
bool on_get_camera_list_cb(const DaemonAnswer &answer);

// camera_network.cpp
int on_get_camera_search(const char *request);          // /2006
int on_set_camera_network(const char *request);         // /2011
int on_set_camera_network_batch(const char *request);   // /2032
int on_get_camera_network_results(const char *request); // /2033
int on_get_camera_connection_test(const char *request); // /2014
int on_get_camera_login_test(const char *request);      // /2015
int on_get_camera_models(const char *request);          // /2029
int on_get_camera_model(const char *request);           // /2057
bool on_get_camera_search_cb(const DaemonAnswer &answer);
bool on_set_camera_network_cb(const DaemonAnswer &answer);
bool on_get_camera_network_results_cb(const DaemonAnswer &answer);
bool on_camera_test_cb(const DaemonAnswer &answer);
bool on_get_camera_models_cb(const DaemonAnswer &answer);
bool on_get_camera_model_cb(const DaemonAnswer &answer);

// camera_streams.cpp
int on_get_stream_info(const char *request);        // /2009
int on_set_stream_info(const char *request);        // /2010
int on_set_streams_batch(const char *request);      // /2030
int on_get_event_stream(const char *request);       // /2060
int on_set_event_stream(const char *request);       // /2061
int on_get_camera_param(const char *request);       // /2023
int on_set_camera_param(const char *request);       // /2024
int on_get_camera_type(const char *request);        // /2025
bool on_get_stream_info_cb(const DaemonAnswer &answer);
bool on_set_streams_cb(const DaemonAnswer &answer);
bool on_get_event_stream_cb(const DaemonAnswer &answer);
bool on_set_event_stream_cb(const DaemonAnswer &answer);
bool on_get_camera_param_cb(const DaemonAnswer &answer);
bool on_set_camera_param_cb(const DaemonAnswer &answer);
bool on_get_camera_type_cb(const DaemonAnswer &answer);

// ---- shared helpers ------------------------------------------------------------------------------------

// The recorder's channel count: "max_cameras" (32 when absent), within 0-64.
int camera_channel_count();
// Record `index` of an answer's payload (payloads may be unaligned; the caller keeps index < count,
// or 0 for the zero-padded record of a short payload).
template <typename Record> Record answer_record(const DaemonAnswer &answer, int index = 0)
{
    Record record;
    std::memcpy(static_cast<void *>(&record), static_cast<const char *>(answer.payload) + sizeof(Record) * index,
                sizeof(Record));
    return record;
}
// Answers the first record of an answer as a JSON object of its `fields`; false when the payload
// was shorter than one record.
template <typename Record>
bool answer_record_json(const DaemonAnswer &answer, std::span<const RecordField> fields = record_fields<Record>())
{
    if (answer.count < 1)
        return false;
    const auto record = answer_record<Record>(answer);
    JsonPtr result(json_object_new_object());
    record_to_json(fields, &record, result.get());
    kit_answer_json(result.get());
    return true;
}
// The status word of a one-word answer; false when the payload was shorter than the word.
bool answer_word(const DaemonAnswer &answer, int32_t *word);
// Answers {"KEY": word} of a one-word answer; false when the payload was shorter than the word.
bool answer_word_json(const DaemonAnswer &answer, const char *key);
// Sends the row's request with the int32 of the request's member `key` (which the row requires).
int exchange_member(const char *request, const char *key);
// A new array under `key` of `object`.
json_object *put_array(json_object *object, const char *key);
// The channel's name as every camera page shows it (read_osd_name; "" outside 0-63).
void put_channel_name(json_object *object, const char *key, int channel);
// Cuts a password taken from a request to the CAMERA_LOGIN_PASSWORD_MAX characters a camera takes.
template <size_t N> void cut_login_password(char (&field)[N])
{
    static_assert(N > CAMERA_LOGIN_PASSWORD_MAX);
    std::memset(field + CAMERA_LOGIN_PASSWORD_MAX, 0, N - CAMERA_LOGIN_PASSWORD_MAX);
}
