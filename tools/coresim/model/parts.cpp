// The registry of the families' model parts (parts.h).
#include "parts.h"

#include "model.h"

std::vector<ModelPartType *> &coresim_model_parts()
{
    // The list is a function-local static, so it exists when the constructor functions of
    // CORESIM_MODEL_PART register types before main.
    static std::vector<ModelPartType *> types;
    return types;
}

void coresim_register_model_part(ModelPartType *type)
{
    *type->index = static_cast<int>(coresim_model_parts().size());
    coresim_model_parts().push_back(type);
}

void seed_model_parts(RecorderModel &model)
{
    model.parts.clear();
    // Every part is made before any is seeded, so a seed function can reach another family's part
    // through model_part.
    for (ModelPartType *type : coresim_model_parts())
        model.parts.push_back(type->make());
    for (ModelPartType *type : coresim_model_parts())
        type->seed(model.parts[*type->index].get(), model);
}

void dump_model_parts(const RecorderModel &model, json_object *root)
{
    for (ModelPartType *type : coresim_model_parts())
        if (static_cast<size_t>(*type->index) < model.parts.size())
            type->dump(model.parts[*type->index].get(), model, root);
}

void dump_channel_parts(const RecorderModel &model, const Channel &channel, ChannelDump &out)
{
    for (ModelPartType *type : coresim_model_parts())
        if (type->dump_channel != nullptr && static_cast<size_t>(*type->index) < model.parts.size())
            type->dump_channel(model.parts[*type->index].get(), model, channel, out);
}
