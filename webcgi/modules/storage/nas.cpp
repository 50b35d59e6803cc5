// Storage module, network-disk family: adding, editing, deleting NFS and SMB/CIFS shares and
// searching a server for them. The config database keeps one disk record per share (credentials
// stored decoded); the daemon is told the ports and mounts them.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/lib/url_coding.h"
#include "storage.h"
#include "web_utils.h"

namespace {


// Number of list entries a request selects: "num", but never more than the "port" array holds,
// never negative, at most one disk-list payload.
int selected_count(const JsonRequest &body, json_object *ports)
{
    const int num = body.int_or("num", 0);
    return std::clamp(std::min(num, json_array_count(ports)), 0, STORAGE_MAX_LIST_PORTS);
}

// Port of list entry `index`; false for an element that is not a port number. Such an entry
// is left out of the request altogether: reading it as port 0 would add, or delete, a disk the
// page never named.
bool entry_port(json_object *ports, int index, int32_t *port) { return json_array_int(ports, index, port); }

// Credentials arrive URL-encoded and are stored decoded, 32 characters at most.
void copy_decoded(char (&field)[33], std::string_view encoded)
{
    std::string text(encoded);
    get_url_decode(text.c_str(), field, sizeof(field));
}

struct NetDiskTexts {
    std::string_view vendor, address, directory, user_name, password;
};

// A fresh record of a network disk as the page describes it.
DiskConfigRecord net_disk_record(int port, int type, const NetDiskTexts &texts)
{
    DiskConfigRecord disk{};
    disk.port = port;
    disk.enable = 1;
    disk.disk_type = type;
    disk.property = 1;
    copy_text(disk.vendor, texts.vendor);
    copy_text(disk.address, texts.address);
    copy_text(disk.directory, texts.directory);
    copy_decoded(disk.user_name, texts.user_name);
    copy_decoded(disk.password, texts.password);
    return disk;
}

void send_nas_log(int64_t sub_type, int code, const char *protocol, const DiskConfigRecord &disk)
{
    NetDiskLogDetail detail{};
    copy_text(detail.protocol, protocol);
    copy_text(detail.address, field_text(disk.address));
    copy_text(detail.directory, field_text(disk.directory));
    kit_log({.sub_type = sub_type, .channel = disk.port, .detail_code = code, .detail = &detail,
             .detail_size = sizeof(detail)});
}

} // namespace

// /6200: delete network disks.
int on_set_nas_delete(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    json_object *ports = body.array("port");
    DiskListPayload list{};
    const int selected = selected_count(body, ports);
    // The records are read for the log only: the daemon deletes them.
    DiskConfigRecord disks[STORAGE_MAX_LIST_PORTS] = {};
    for (int i = 0; i < selected; ++i) {
        int32_t port = 0;
        if (!entry_port(ports, i, &port))
            continue;
        read_disk(VKDB_MAIN, &disks[list.count], port);
        list.ports[list.count++] = port;
    }
    if (!kit_exchange(list))
        return 0;
    for (int i = 0; i < list.count; ++i)
        if (disks[i].port != 0)
            send_nas_log(LOG_SUB_NAS_DELETE, LOG_DETAIL_NAS, disks[i].disk_type == DISK_TYPE_NFS ? "NFS" : "SMB/CIFS",
                         disks[i]);
    return 0;
}

// /6201: add network disks.
int on_set_nas_add(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int type = body.int_or("type", DISK_TYPE_NFS);
    json_object *ports = body.array("port");
    json_object *vendors = body.array("vendor");
    json_object *addresses = body.array("address");
    json_object *directories = body.array("directory");
    json_object *user_names = body.array("userName");
    json_object *passwords = body.array("password");
    DiskListPayload list{};
    const int selected = selected_count(body, ports);
    DiskConfigRecord disks[STORAGE_MAX_LIST_PORTS] = {};
    for (int i = 0; i < selected; ++i) {
        int32_t port = 0;
        if (!entry_port(ports, i, &port))
            continue;
        disks[list.count] = net_disk_record(port, type,
                                            {json_array_text(vendors, i), json_array_text(addresses, i),
                                             json_array_text(directories, i), json_array_text(user_names, i),
                                             json_array_text(passwords, i)});
        list.ports[list.count++] = port;
    }
    // All the disks of one request are stored together or not at all; the daemon is asked to
    // mount them only once they are all there.
    if (vkdb_atomic(VKDB_MAIN, [&] {
            for (int i = 0; i < list.count; ++i)
                if (write_disk(VKDB_MAIN, &disks[i]) != 0)
                    return false;
            return true;
        }) != 0)
        return 0;
    if (!kit_exchange(list))
        return 0;
    for (int i = 0; i < list.count; ++i)
        send_nas_log(LOG_SUB_NAS_ADD, LOG_DETAIL_NAS, type == DISK_TYPE_NFS ? "NFS" : "SMB/CIFS", disks[i]);
    return 0;
}

// Answer of an add or edit: {"status": 0, "res": daemon status}.
bool on_set_nas_info_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "status", 0);
    json_put_int(result.get(), "res", payload_word(answer));
    kit_answer_json(result.get());
    return true;
}

// /6202: search a server for shares.
int on_get_nas_search(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    ShareSearchPayload search{};
    search.port = body.int_of("port");
    copy_text(search.server, body.text("serverAddr"));
    kit_exchange(search);
    return 0;
}

// The paths are read within the one record the builder is given (a shorter answer comes padded).
bool on_get_nas_search_cb(const DaemonAnswer &answer)
{
    const char *bytes = static_cast<const char *>(answer.payload);
    const int32_t found = payload_word(answer);
    int shares = std::clamp(found, 0, STORAGE_MAX_SHARES);
    json_object *list = json_object_new_array();
    for (int i = 0; i < shares; ++i) {
        const char *path = bytes + offsetof(ShareListRecord, paths) + static_cast<size_t>(i) * 256;
        json_object *share = json_object_new_object();
        json_put_text(share, "filePath", field_text(path, 256));
        json_object_array_add(list, share);
    }
    JsonPtr result(json_object_new_object());
    json_put_text(result.get(), "resultString", found > 0 ? "OK" : "NO");
    json_object_object_add(result.get(), "NAS", list);
    kit_answer_json(result.get());
    return true;
}

// /6203: edit one network disk.
int on_set_nas_edit(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int type = body.int_or("type", DISK_TYPE_NFS);
    const int32_t port = body.int_of("port");
    const NetDiskTexts texts{body.text("vendor"), body.text("address"), body.text("directory"),
                             body.text("userName"), body.text("password")};
    // The share is described anew: a whole record, as /6201 builds it.
    const DiskConfigRecord disk = net_disk_record(port, type, texts);
    if (write_disk(VKDB_MAIN, &disk) != 0)
        return 0;
    if (!kit_exchange(port))
        return 0;
    const char *protocol = type == DISK_TYPE_NFS ? "NFS" : type == DISK_TYPE_SMB ? "SMB/CIFS" : "";
    send_nas_log(LOG_SUB_NAS_EDIT, LOG_DETAIL_NAS_EDIT, protocol, disk);
    return 0;
}
