// The recorder model as JSON (`coresim --dump`): what a person or a test looks at, one object per
// area, keys in a fixed order. The common areas come first; each family's part follows, and what a
// part keeps per channel is shown in that channel's object. Passwords are left out.
#include <json-c/json.h>

#include "dump_json.h"
#include "model.h"

using namespace dump;

namespace {

json_object *stream_json(const StreamSettings &s)
{
    return object({{"width", num(s.width)}, {"height", num(s.height)}, {"fps", num(s.fps)}, {"bitrateKbps", num(s.bitrate_kbps)}});
}

// The channel's own values, then what the families keep of it, and last what its camera holds of
// the event and analytics pages ("cameraEvents").
json_object *channel_json(const RecorderModel &model, const Channel &c)
{
    ChannelDump out{object({
                        {"channel", num(c.number)},
                        {"camera", text(c.camera_address)},
                        {"osdTitle", text(c.osd_title)},
                        {"mainStream", stream_json(c.main_stream)},
                        {"subStream", stream_json(c.sub_stream)},
                        {"ptzPresets", array(c.ptz_presets, [](int preset) { return num(preset); })},
                    }),
                    json_object_new_object()};
    dump_channel_parts(model, c, out);
    json_object_object_add(out.channel, "cameraEvents", out.camera_events);
    return out.channel;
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
        {"channels", array(in_use, [&model](const Channel *c) { return channel_json(model, *c); })},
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
