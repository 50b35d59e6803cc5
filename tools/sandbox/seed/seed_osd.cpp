// Seed of the OSD settings: a fresh recorder has one OSD record per channel (0 to 63) showing the
// channel's default name "CH<n+1>" and the date, and one privacy-mask record per channel whose 24
// areas are numbered and off.
#include <string>

#include "bounded_text.h"
#include "seed.h"
#include "video/osd_records.h"

static void seed_osd()
{
    vkdb_atomic(VKDB_MAIN, [] {
        for (int n = 0; n < EVENT_CHANNELS; ++n) {
            OsdRecord osd{};
            osd.cam_id = n;
            copy_text(osd.cam_name, "CH" + std::to_string(n + 1));
            osd.show_name = 1;
            osd.show_date = 1;
            write_osd(VKDB_MAIN, &osd);
        }
        PrivacyMaskRecord masks{};
        for (int a = 0; a < PRIVACY_MASK_AREAS; ++a)
            masks.areas[a].area_id = a;
        return vkdb_copy(VKDB_MAIN, k_kind_privacy_mask, &masks, ~uint64_t{0}) == 0;
    });
}
SANDBOX_SEED(seed_osd);
