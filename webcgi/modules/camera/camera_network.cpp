// Cameras on the network: the search, a camera's own network settings (one camera, waited for;
// or a batch, one notice per camera, whose results are read later), the connection and login
// tests, and the model and firmware of the channels' cameras. The core daemon does the talking to
// the cameras; these handlers translate between JSON and its records (camera_records.h).
//
// Codes: /2006 /2011 /2032 /2033 /2014 /2015 /2029 /2057.
#include <algorithm>

#include "camera.h"
#include "json_encodings.h"
#include "json_read.h"

namespace {

// A search record's keys around "name", which has a rule of its own.
constexpr auto k_search_fields_before_name = fields_in_order<CameraSearchRecord>(
    {"ipAddr", "managePort", "protocol", "macAddr", "vendor", "sn", "fwVersion", "model", "modelId", "netmask", "dns",
     "gateway", "netif", "active_status"});
constexpr auto k_search_fields_after_name = fields_in_order<CameraSearchRecord>({"snReal"});

// The page shows names of plain ASCII only.
std::string_view search_name(const CameraSearchRecord &found)
{
    const std::string_view name = field_text(found.name);
    const bool plain = std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return plain ? name : std::string_view();
}

// A network change as a request (or a batch element) gives it; the login password and the
// interface name cut to what a camera takes.
CameraNetworkChange network_change_of(json_object *request)
{
    CameraNetworkChange change{};
    record_from_json(record_fields<CameraNetworkChange>(), request, &change);
    cut_login_password(change.password);
    std::memset(change.netif + CAMERA_NETIF_MAX, 0, sizeof change.netif - CAMERA_NETIF_MAX);
    return change;
}

const char *network_result_text(int32_t result)
{
    switch (result) {
    case CAMERA_NETWORK_OK: return "OK";
    case CAMERA_NETWORK_ERROR: return "NETWORK_ERR";
    case CAMERA_NETWORK_INVALID_USER: return "INVALID_USER";
    case CAMERA_NETWORK_UNKNOWN: return "UNKNOWN_ERR";
    case CAMERA_NETWORK_PROTOCOL: return "PROTO_NOT_SUPPORT";
    default: return "ERROR";
    }
}

const char *test_result_text(int32_t result)
{
    switch (result) {
    case CAMERA_TEST_OK:
    case CAMERA_TEST_PASSED: return "OK";
    case CAMERA_TEST_NETWORK_ERROR: return "NETWORKERROR";
    case CAMERA_TEST_USER_ERROR: return "USERERROR";
    case CAMERA_TEST_BANDWIDTH_ERROR: return "BANDWIDTHERROR";
    default: return "UNKOWNERROR";
    }
}

// The tests: a camera address that is not empty (the row checks the rest), then the record.
template <typename Test, typename Adjust> int exchange_camera_test(const char *request, Adjust &&adjust)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    if (body.text("ipAddr").empty()) {
        kit_refuse();
        return 0;
    }
    Test test{};
    record_from_json(record_fields<Test>(), body.get(), &test);
    cut_login_password(test.password);
    adjust(test);
    kit_exchange(test);
    return 0;
}

} // namespace

// ---- search -----------------------------------------------------------------------------------------------

// "nic" is taken and not sent: the daemon searches every interface.
int on_get_camera_search(const char *request) { return exchange_member(request, "protocol"); }

bool on_get_camera_search_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    json_put_text(result.get(), "resultString", answer.count > 0 ? "OK" : "NO");
    json_object *list = put_array(result.get(), "IPC");
    for (int i = 0; i < answer.count; ++i) {
        const auto found = answer_record<CameraSearchRecord>(answer, i);
        json_object *entry = json_object_new_object();
        record_to_json(k_search_fields_before_name, &found, entry);
        json_put_text(entry, "name", search_name(found));
        record_to_json(k_search_fields_after_name, &found, entry);
        json_object_array_add(list, entry);
    }
    kit_answer_json(result.get());
    return true;
}

// ---- network settings ---------------------------------------------------------------------------------------

int on_set_camera_network(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const CameraNetworkChange change = network_change_of(body.get());
    kit_exchange(&change, CAMERA_NETWORK_CHANGE_SINGLE_SIZE);
    return 0;
}

bool on_set_camera_network_cb(const DaemonAnswer &answer)
{
    int32_t status = 0;
    if (!answer_word(answer, &status))
        return false;
    JsonPtr result(json_object_new_object());
    json_put_text(result.get(), "resultString", network_result_text(status));
    kit_answer_json(result.get());
    return true;
}

// One notice per camera, for the first "cnt" objects of the list (at most 64); an element that is
// no object is skipped.
int on_set_camera_network_batch(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    json_object *list = body.array("oIPCAddr");
    const int count = std::min({body.int_of("cnt"), json_array_count(list), CAMERA_BATCH_ENTRIES});
    for (int i = 0; i < count; ++i) {
        json_object *element = json_element(list, i);
        if (json_object_is_type(element, json_type_object))
            kit_notice(REQ_CAMERA_NETWORK_BATCH, network_change_of(element));
    }
    kit_answer_ok();
    return 0;
}

int on_get_camera_network_results(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_camera_network_results_cb(const DaemonAnswer &answer)
{
    if (answer.count < 1)
        return false;
    const auto results = answer_record<BatchNetworkResult>(answer);
    JsonPtr result(json_object_new_object());
    json_object *list = put_array(result.get(), "IPC");
    for (int i = 0; i < std::clamp(results.count, 0, CAMERA_BATCH_ENTRIES); ++i) {
        json_object *entry = json_object_new_object();
        record_to_json(record_fields<BatchNetworkEntry>(), &results.entries[i], entry);
        json_object_array_add(list, entry);
    }
    kit_answer_json(result.get());
    return true;
}

// ---- connection and login tests -------------------------------------------------------------------------------

int on_get_camera_connection_test(const char *request)
{
    return exchange_camera_test<CameraConnectionTest>(request, [](CameraConnectionTest &) {});
}

// A login is tried on port 80 at least.
int on_get_camera_login_test(const char *request)
{
    return exchange_camera_test<CameraLoginTest>(request, [](CameraLoginTest &test) {
        if (test.manage_port < CAMERA_LOGIN_TEST_MIN_PORT)
            test.manage_port = CAMERA_LOGIN_TEST_MIN_PORT;
    });
}

bool on_camera_test_cb(const DaemonAnswer &answer)
{
    int32_t status = 0;
    if (!answer_word(answer, &status))
        return false;
    kit_answer_text(test_result_text(status));
    return true;
}

// ---- models and firmware ----------------------------------------------------------------------------------------

int on_get_camera_models(const char *)
{
    kit_exchange();
    return 0;
}

// The page reads 64 entries: a channel the daemon did not report is answered with its number and
// empty texts.
bool on_get_camera_models_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    json_object *list = put_array(result.get(), "IPC");
    for (int i = 0; i < EVENT_CHANNELS; ++i) {
        ChannelModelRecord record{};
        record.chnid = i;
        if (i < answer.count)
            record = answer_record<ChannelModelRecord>(answer, i);
        json_object *entry = json_object_new_object();
        record_to_json(record_fields<ChannelModelRecord>(), &record, entry);
        json_object_array_add(list, entry);
    }
    kit_answer_json(result.get());
    return true;
}

int on_get_camera_model(const char *request) { return exchange_member(request, "chnid"); }

bool on_get_camera_model_cb(const DaemonAnswer &answer) { return answer_record_json<ChannelModelRecord>(answer); }
