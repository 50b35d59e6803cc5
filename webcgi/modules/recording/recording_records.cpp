// Config-database stores of the recording settings (see recording_records.h): every channel's
// record row and camera record, read whole, and the rows of a mask written in one transaction.
#include "recording_records.h"

#include "modules/video/event_families_records.h"

int read_records(const char *db, RecordRow rows[RECORD_CHANNELS])
{
    return read_records_by_id(db, k_kind_record, rows, RECORD_CHANNELS);
}

int write_records(const char *db, const RecordRow rows[RECORD_CHANNELS], uint64_t mask)
{
    return write_records_by_mask(db, k_kind_record, rows, RECORD_CHANNELS, mask);
}

int read_cameras(const char *db, CameraRecord cameras[RECORD_CHANNELS])
{
    return read_records_by_id(db, k_kind_camera, cameras, RECORD_CHANNELS);
}
