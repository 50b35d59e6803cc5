// A family's own part of the recorder model. A family that keeps state of its own declares it in
// its own file, with how it is seeded from the sandbox database and what it shows in --dump:
//
//   struct CameraImageState { std::array<ImageRecord, MODEL_CHANNELS> images{}; };
//   void seed_images(CameraImageState &state, RecorderModel &model) { ... }
//   void dump_images(const CameraImageState &state, const RecorderModel &model, json_object *root) { ... }
//   CORESIM_MODEL_PART(CameraImageState, seed_images, dump_images);
//
//   ... in a handler: CameraImageState &state = model_part<CameraImageState>(model);
//
// Parts are made (default constructed) and seeded when the model is seeded, after the model's
// common areas (clock, channels, network, alarms, long tasks), in registration order; their dumps
// follow the common areas in --dump in the same order. Either function may be null. Nothing
// central changes when a family adds a part.
//
// What a camera holds is kept per channel: such a part has an array `channels` of one state per
// channel, which channel_state<Part>(model, number) finds (null for a channel the model lacks),
// and it shows each channel's state inside that channel's object of --dump (the channel's own
// members, or its "cameraEvents" object) with a channel dump named after the part:
//
//   struct CameraImages { std::array<ImageRecord, MODEL_CHANNELS> channels{}; };
//   void dump_image_of(const CameraImages &images, const RecorderModel &, const Channel &channel, ChannelDump &out)
//   {
//       json_object_object_add(out.camera_events, "image", ...images.channels[channel.number]...);
//   }
//   CORESIM_MODEL_PART(CameraImages, nullptr, nullptr);
//   CORESIM_CHANNEL_DUMP(CameraImages, dump_image_of);
#pragma once
#include <memory>
#include <vector>

struct RecorderModel;
struct Channel;
typedef struct json_object json_object;

// Where a part's dump of one channel goes: the channel's object and its "cameraEvents" object
// (what the channel's camera holds of the event and analytics pages).
struct ChannelDump {
    json_object *channel;
    json_object *camera_events;
};

struct ModelPartType {
    const char *name;
    std::shared_ptr<void> (*make)();
    void (*seed)(void *part, RecorderModel &model);
    void (*dump)(const void *part, const RecorderModel &model, json_object *root);
    int *index; // where the part lies in RecorderModel::parts
    void (*dump_channel)(const void *part, const RecorderModel &model, const Channel &channel, ChannelDump &out) = nullptr;
};
void coresim_register_model_part(ModelPartType *type);
std::vector<ModelPartType *> &coresim_model_parts();

// The parts of a model, one per registered part type (model.h holds them).
using ModelParts = std::vector<std::shared_ptr<void>>;
// Makes and seeds every part (seed_model calls it); adds each part's dump to `root` (model_json),
// and each part's dump of one channel to that channel's objects.
void seed_model_parts(RecorderModel &model);
void dump_model_parts(const RecorderModel &model, json_object *root);
void dump_channel_parts(const RecorderModel &model, const Channel &channel, ChannelDump &out);

template <typename Part> inline int model_part_index = -1;

#define CORESIM_MODEL_PART(PART, SEED, DUMP)                                                              \
    static ModelPartType PART##_part_type{                                                                \
        #PART, [] { return std::static_pointer_cast<void>(std::make_shared<PART>()); },                  \
        [](void *part, RecorderModel &model) {                                                            \
            void (*seed)(PART &, RecorderModel &) = SEED;                                                 \
            if (seed)                                                                                     \
                seed(*static_cast<PART *>(part), model);                                                  \
        },                                                                                                \
        [](const void *part, const RecorderModel &model, json_object *root) {                             \
            void (*dump)(const PART &, const RecorderModel &, json_object *) = DUMP;                      \
            if (dump)                                                                                     \
                dump(*static_cast<const PART *>(part), model, root);                                      \
        },                                                                                                \
        &model_part_index<PART>};                                                                         \
    __attribute__((constructor)) static void PART##_part_register() { coresim_register_model_part(&PART##_part_type); }

// After CORESIM_MODEL_PART(PART, ...) in the same file: what the part shows of each channel in use.
#define CORESIM_CHANNEL_DUMP(PART, DUMP_CHANNEL)                                                          \
    __attribute__((constructor)) static void PART##_channel_dump_register()                               \
    {                                                                                                     \
        PART##_part_type.dump_channel = [](const void *part, const RecorderModel &model, const Channel &channel, \
                                           ChannelDump &out) {                                            \
            void (*dump)(const PART &, const RecorderModel &, const Channel &, ChannelDump &) = DUMP_CHANNEL; \
            dump(*static_cast<const PART *>(part), model, channel, out);                                  \
        };                                                                                                \
    }
