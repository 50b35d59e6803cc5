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
// A dump is written with the builders of model/dump_json.h, as the model's own areas are.
// Parts are made (default constructed) and seeded when the model is seeded, after the model's
// common areas (channels, disks, users ...), in registration order; their dumps follow the common
// areas in --dump in the same order. Either function may be null. Nothing central changes when a
// family adds a part.
#pragma once
#include <memory>
#include <vector>

struct RecorderModel;
typedef struct json_object json_object;

struct ModelPartType {
    const char *name;
    std::shared_ptr<void> (*make)();
    void (*seed)(void *part, RecorderModel &model);
    void (*dump)(const void *part, const RecorderModel &model, json_object *root);
    int *index; // where the part lies in RecorderModel::parts
};
void coresim_register_model_part(ModelPartType *type);
std::vector<ModelPartType *> &coresim_model_parts();

// The parts of a model, one per registered part type (model.h holds them).
using ModelParts = std::vector<std::shared_ptr<void>>;
// Makes and seeds every part (seed_model calls it); adds each part's dump to `root` (model_json).
void seed_model_parts(RecorderModel &model);
void dump_model_parts(const RecorderModel &model, json_object *root);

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
