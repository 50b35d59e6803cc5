// The recorder model as JSON (`coresim --dump`): what a person or a test looks at, one object per
// area, keys in a fixed order. Passwords are left out.
#include <algorithm>
#include <initializer_list>
#include <json-c/json.h>
#include <span>
#include <utility>

#include "bounded_text.h"
#include "dump_json.h"
#include "model.h"

namespace {

using namespace dump_json;

int64_t mib(uint64_t bytes) { return static_cast<int64_t>(bytes >> 20); }

json_object *stream_json(const StreamSettings &s)
{
    return object({{"width", num(s.width)}, {"height", num(s.height)}, {"fps", num(s.fps)}, {"bitrateKbps", num(s.bitrate_kbps)}});
}

// What a channel's camera holds of the event and analytics pages: switches and the values a person
// checks first, not whole records.
json_object *camera_events_json(const Channel &c)
{
    const CameraPrivacyMask &masks = c.camera_masks;
    const int areas = std::clamp(masks.num, 0, CAMERA_MASK_AREAS);
    int masks_on = 0;
    for (int i = 0; i < areas; ++i)
        masks_on += masks.areas[i].enable != 0;
    int regions_on = 0;
    for (const CountingRegion &region : c.counting.regions)
        regions_on += region.enable != 0;
    const VcaRules &vca = c.vca;
    return object({
        {"osd", object({{"text", text(field_text(c.camera_osd.text_name))}, {"showText", num(c.camera_osd.enable_text)},
                        {"showDate", num(c.camera_osd.enable_date)}})},
        {"privacyMasks", object({{"enable", num(masks.enable)}, {"areas", num(areas)}, {"areasOn", num(masks_on)}})},
        {"ioAlarm", object({{"enable", num(c.camera_io.enable)}, {"type", num(c.camera_io.type)}})},
        {"audioAlarm", object({{"enable", num(c.camera_audio.enable)}, {"volume", num(c.camera_audio.volume)}})},
        {"videoLoss", object({{"enable", num(c.video_loss.enable)}, {"triAlarms", num(c.video_loss.tri_alarms)}})},
        {"vca", object({{"regionEntrance", num(vca.region_entrance.enable)}, {"regionExit", num(vca.region_exit.enable)},
                        {"advancedMotion", num(vca.advanced_motion.enable)}, {"tamper", num(vca.tamper.enable)},
                        {"lineCrossing", num(vca.line_crossing.enable)}, {"loitering", num(vca.loitering.enable)},
                        {"human", num(vca.human.enable)}, {"objectLeft", num(vca.object_left.left_enable)},
                        {"objectRemoved", num(vca.object_left.remove_enable)}, {"fisheyeMount", num(vca.fisheye.fishmount)}})},
        {"anpr", object({{"enable", num(c.anpr.enable)}})},
        {"snapshot", object({{"running", flag(c.snapshot_running)}, {"interval", num(c.snapshot.interval)},
                             {"schedulePeriods", num(c.snapshot_schedule_periods)}})},
        {"counting", object({{"sensitivity", num(c.counting.sensitivity)}, {"regionsOn", num(regions_on)}})},
    });
}

json_object *channel_json(const Channel &c)
{
    const MotionSettings &m = c.motion;
    return object({
        {"channel", num(c.number)},
        {"camera", text(c.camera_address)},
        {"osdTitle", text(c.osd_title)},
        {"mainStream", stream_json(c.main_stream)},
        {"subStream", stream_json(c.sub_stream)},
        {"motion", object({{"enable", num(m.enable)}, {"sensitivity", num(m.sensitivity)}, {"interval", num(m.interval)},
                           {"triAlarms", num(m.tri_alarms)}, {"triChannels", text(m.tri_channels)}})},
        {"grid", object({{"enable", num(c.grid.enable)}, {"map", text(field_text(c.grid.map))},
                         {"sensitivity", num(c.grid.sensitivity)}})},
        {"ptzPresets", array(c.ptz_presets, [](int preset) { return num(preset); })},
        {"cameraEvents", camera_events_json(c)},
    });
}

json_object *disk_json(const DaemonDiskRecord &d)
{
    json_object *o = object({{"port", num(d.port)}, {"vendor", text(field_text(d.vendor))}, {"type", num(d.disk_type)},
                             {"state", num(d.state)}, {"totalMiB", num(mib(d.total_size))}, {"usedMiB", num(mib(d.used_size))},
                             {"freeMiB", num(mib(d.free_size))}, {"group", num(d.group)}, {"property", num(d.property)}});
    if (d.disk_type == DISK_TYPE_RAID) {
        const int members = std::clamp(d.raid_member_count, 0, STORAGE_MAX_RAID_MEMBERS);
        json_object_object_add(o, "raid", object({{"level", num(d.raid_level)}, {"state", num(d.raid_state)},
                                                  {"progress", num(d.raid_progress)},
                                                  {"members", array(std::span(d.raid_members, members),
                                                                    [](int32_t port) { return num(port); })}}));
    }
    if (is_network_disk_type(d.disk_type)) {
        json_object_object_add(o, "protocol", text(d.disk_type == DISK_TYPE_NFS ? "NFS" : "SMB/CIFS"));
        json_object_object_add(o, "address", text(field_text(d.address)));
        json_object_object_add(o, "directory", text(field_text(d.directory)));
        json_object_object_add(o, "userName", text(field_text(d.user_name)));
    }
    return o;
}

json_object *disks_json(const std::map<int, DaemonDiskRecord> &disks)
{
    return array(disks, [](const auto &entry) { return disk_json(entry.second); });
}

json_object *storage_json(const DiskArea &area)
{
    const auto quotas = std::span(area.quotas.entries, std::clamp(area.quotas.count, 0, STORAGE_MAX_QUOTAS));
    return object({
        {"disks", disks_json(area.disks)},
        {"recycle", object({{"mode", num(area.recycle.mode)}, {"esata", num(area.recycle.esata)}})},
        {"quotas", object({{"enable", num(area.quotas.enable)},
                           {"entries", array(quotas, [](const QuotaEntry &q) {
                                return object({{"channel", num(q.channel)}, {"videoQuota", num(q.video_quota)},
                                               {"pictureQuota", num(q.picture_quota)}, {"videoUsed", num(q.video_used)},
                                               {"pictureUsed", num(q.picture_used)}});
                            })}})},
    });
}

json_object *users_json(const UserArea &area)
{
    return object({
        {"accounts", array(area.accounts, [](const Account &a) {
             return object({{"id", num(a.id)}, {"name", text(a.name)}, {"type", num(a.type)}});
         })},
        {"sessions", array(area.sessions, [](const Session &s) {
             return object({{"user", text(s.user)}, {"client", text(s.client)}, {"since", num(s.since)}});
         })},
    });
}

json_object *oplog_entry_json(const OplogEntry &entry)
{
    const LogRecord &r = entry.record;
    json_object *o = object({{"time", num(r.pts)}, {"mainType", num(r.main_type)}, {"subType", num(r.sub_type)},
                             {"parameter", num(r.parameter)}, {"channel", num(r.channel)},
                             {"user", text(field_text(r.user_name))}, {"client", text(field_text(r.client_addr))}});
    if (entry.request_id == REQ_BATCH_OPERATION_LOG)
        json_object_object_add(o, "copyMask", num(static_cast<int64_t>(entry.channel_mask)));
    return o;
}

json_object *network_json(const NetworkArea &n)
{
    json_object *reloaded = json_object_new_object();
    for (const auto &[group, when] : n.reloaded)
        json_object_object_add(reloaded, group.c_str(), num(when));
    return object({{"hostName", text(n.host_name)}, {"ipAddr", text(n.address)}, {"netmask", text(n.netmask)},
                   {"gateway", text(n.gateway)}, {"macAddr", text(n.mac)}, {"httpPort", num(n.http_port)},
                   {"reloaded", reloaded}});
}

json_object *ports_json(const std::vector<AlarmPort> &ports)
{
    return array(ports, [](const AlarmPort &p) { return object({{"number", num(p.number)}, {"active", flag(p.active)}}); });
}

} // namespace

std::string model_json(const RecorderModel &model)
{
    const int64_t now = model.clock.now();
    std::vector<const Channel *> in_use;
    for (const Channel &channel : model.channels)
        if (channel.in_use)
            in_use.push_back(&channel);
    json_object *root = object({
        {"clock", object({{"now", num(now)}, {"seedTime", num(model.clock.seed_time)}, {"scale", num(model.clock.scale)}})},
        {"channels", array(in_use, [](const Channel *c) { return channel_json(*c); })},
        {"storage", storage_json(model.disks)},
        {"nas", disks_json(model.nas.shares)},
        {"users", users_json(model.users)},
        {"oplog", array(model.oplog.entries, oplog_entry_json)},
        {"network", network_json(model.network)},
        {"alarms", object({{"inputs", ports_json(model.alarms.inputs)}, {"outputs", ports_json(model.alarms.outputs)}})},
        {"tasks", array(model.tasks.tasks, [now](const LongTask &t) {
             return object({{"kind", text(task_kind_name(t.kind))}, {"target", num(t.target)}, {"started", num(t.started)},
                            {"duration", num(t.duration)}, {"percent", num(t.percent(now))}, {"running", flag(t.running(now))}});
         })},
    });
    dump_model_parts(model, root);
    std::string out = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_SPACED |
                                                               JSON_C_TO_STRING_NOSLASHESCAPE);
    json_object_put(root);
    return out + "\n";
}
