// The table of every packed record of the system: its name, size and each field's name, offset,
// size and type (layout_fields.h). layout_dump prints and compares it between machines; the
// request case driver builds records by field name from it. A record declared with NVR_RECORD
// (webcgi/records/record_decl.h) is in it by itself; a hand-written packed struct needs a row here:
// the type, then every field in order. Its header must be self-contained (this table includes
// headers only and links nothing of the system).
#pragma once
// Declared records register themselves through this (include this header before any record header).
#define NVR_RECORD_REGISTRY ::layout::register_declared
#include <algorithm>
#include <vector>

#include "layout_fields.h"
#include "module_records.h" // every webcgi/modules/*/*_records.h (made by tests/layout/CMakeLists.txt)
#include "records/event_records.h"
#include "records/oplog_record.h"
#include "records/session_record.h"
#include "update/bootenv.h"
#include "update/image.h"

namespace layout {

// The hand-written rows of records not declared with NVR_RECORD, then every declared record by name.
inline const std::vector<layout::Record> &all_records()
{
    // The table is built once, on the first call, by an immediately invoked lambda held in a
    // function-local static, and every later call returns that same vector. Records that register
    // themselves through declared_records() are gathered at that first call, so they must already
    // have added themselves by then; layout_dump calls this only from main, after static
    // initialization. Both the --names listing and the dump loop walk this one table, so the two
    // always agree on names and order.
    static const std::vector<layout::Record> table = [] {
    // Each hand-written row gives a packed struct and then its fields in declaration order,
    // grouped under the header they come from. layout_dump's tiles() needs each field to begin
    // exactly where the one before it ended, and the last one to end at the record's size. For
    // example, if a 4-byte field at offset 0 is followed by a field listed at offset 8, it reports
    // "expected 4" and the program exits 1. So a field that is left out, listed out of order, or
    // hidden padding breaks the check, just as a mismatch between the builds would.
    std::vector<layout::Record> rows = {
        // webcgi/records/oplog_record.h
        LAYOUT_RECORD(LogRecord, main_type, zero0, sub_type, zero1, pts, parameter, remote, channel, client_addr, user_name, zero2, size, detail, zero3),
        LAYOUT_RECORD(BatchLogRecord, record, mask),
        // webcgi/records/session_record.h
        LAYOUT_RECORD(SessionRecord, id, pad0, kind, account_id, user_name, type, rights, local_mask, local_playback_mask, remote_mask, remote_playback_mask, remote_addr, pad1, created, expires),
        // webcgi/records/event_records.h
        LAYOUT_RECORD(SchedulePeriod, start_time, end_time, action_type),
        LAYOUT_RECORD(ScheduleDay, periods, whole_day_enable, whole_day_action_type),
        LAYOUT_RECORD(ScheduleRecord, days),
        LAYOUT_RECORD(StoredSchedule, id, schedule),
        LAYOUT_RECORD(PtzActionEntry, chn_id, acto_ptz_channel, zero, acto_ptz_type, acto_ptz_preset, acto_ptz_patrol, acto_ptz_pattern),
        LAYOUT_RECORD(PtzActionList, entries),
        LAYOUT_RECORD(StoredPtzList, channel, event_type, list),
        LAYOUT_RECORD(WhiteLedEntry, chn_id, chnid, mode, time),
        LAYOUT_RECORD(WhiteLedBlock, entries),
        LAYOUT_RECORD(WhiteLedTable, blocks),
        LAYOUT_RECORD(StoredWhiteLed, channel, count, block),
        LAYOUT_RECORD(WhiteLedKey, channel, table),
        LAYOUT_RECORD(HttpNotificationParams, channel, url, username, password, zero),
        LAYOUT_RECORD(EventAlarmOutRecord, channel, index, text, zero),
        LAYOUT_RECORD(AlarmAudioFileRecord, id, present, name),
        LAYOUT_RECORD(EventActionRecord, chnid, enable, tri_channel_mask, tri_channels, pad0, tri_alarms, interval, email_interval, tri_chn_alarms, pad1, ptz_interval, alarmout_interval, white_interval, email_pic_enable, tri_channels_pic, pad2, audio_id, http_notification_interval, reserved),
        // webcgi/modules/storage/storage_records.h
        LAYOUT_RECORD(DaemonDiskRecord, port, vendor, address, directory, state, usable, reserved0, total_size, used_size, free_size, disk_type, group, property, reserved1, raid_level, raid_state, raid_progress, raid_member_count, raid_members, user_name, password, reserved2),
        LAYOUT_RECORD(DiskConfigRecord, port, enable, vendor, address, directory, disk_type, group, property, reserved0, user_name, password, reserved1),
        LAYOUT_RECORD(DiskSettingsPayload, port, property, group, zero),
        LAYOUT_RECORD(RaidPayload, id, enable, level, zero0, member_count, members, zero1),
        LAYOUT_RECORD(RaidRebuildPayload, disk_port, raid_port),
        LAYOUT_RECORD(FormatLogDetail, zero, port, result),
        LAYOUT_RECORD(DiskListPayload, count, ports),
        LAYOUT_RECORD(NetDiskLogDetail, protocol, address, directory),
        LAYOUT_RECORD(ShareSearchPayload, port, server),
        LAYOUT_RECORD(ShareListRecord, count, paths),
        LAYOUT_RECORD(RecycleModeRecord, mode, esata),
        LAYOUT_RECORD(SmartResultRecord, port, reserved, evaluation),
        LAYOUT_RECORD(QuotaEntry, channel, zero, video_quota, picture_quota, video_used, picture_used),
        LAYOUT_RECORD(QuotaPayload, enable, count, entries),
        LAYOUT_RECORD(GroupRecord, id, name, second, unused),
        LAYOUT_RECORD(BackupProgressRecord, status, last_time, percent, capacity, reserved),
        LAYOUT_RECORD(ExportDiskRecord, port, reserved0, marker, reserved1),
        LAYOUT_RECORD(FormatInfoRecord, status, percent, port, zero, type),
        // webcgi/modules/system/user_records.h
        LAYOUT_RECORD(UserRecord, id, enable, name, password, pad0, type, reserved0, localliveview, localplayback, remoteliveview, remoteplayback, reserved1, localLiveView, localPlayback, localRetrieve, localSmartAnalysis, localEvent, localCamera, localStorage, localSettings, localStatus, localShutdown, remoteLiveView, remotePlayback, remoteRetrieve, remoteSmartAnalysis, remoteEvent, remoteCamera, remoteStorage, remoteSettings, remoteStatus, remoteShutdown, permission, remotePermission, localMask, localPlaybackMask, remoteMask, remotePlaybackMask),
        // webcgi/modules/video/motion_records.h
        LAYOUT_RECORD(MotionRecord, chnid, enable, sensitivity, tri_channel_mask, tri_alarms, motion_table, interval, enable_ms, tri_channels, pad0, email_enable, email_interval, tri_chn_alarms, pad1, reserved, ptz_interval, alarmout_interval, white_interval, email_pic_enable, tri_channels_pic, pad2, audio_id, http_notification_interval),
        LAYOUT_RECORD(CameraMotionMap, enable, map, sensitivity, channel, result, model_type, fishdisplay, fishtransfer, fishinstall),
        LAYOUT_RECORD(CameraMotionMapCopy, motion_table, sensitivity, source_channel, enable_ms, targets, target_count),
        LAYOUT_RECORD(CameraMotionSwitch, channel, enable, targets, target_count),
        LAYOUT_RECORD(CameraMotionPeriod, start_hour, start_minute, end_hour, end_minute),
        LAYOUT_RECORD(CameraMotionDay, zero, day, enable, periods),
        LAYOUT_RECORD(CameraMotionSchedule, channel, days, targets, target_count),
        // webcgi/modules/video/anpr_records.h
        LAYOUT_RECORD(PlateListEntry, type, plate),
        LAYOUT_RECORD(AnprModeNotice, chnid, mode),
        LAYOUT_RECORD(AnprArea, name, start_x, start_y, end_x, end_y),
        LAYOUT_RECORD(AnprSettings, chnid, enable, resolution_width, resolution_height, area_x, area_y, area_width, area_height, day_night_mode_enable, scene, direction_enable, region_enable, roiid_enable, process_mode, repeat_check_time_value, repeat_check_time_unit, post_enable, post_type, post_tcp_port, post_http_user, post_http_password, post_http_url, confidence, region, cur_area, in_night_mode, roi, preset, reserved, night_mode_enable, night_mode_level, night_mode_starthour, night_mode_startminute, night_mode_stophour, night_mode_stopminute, night_mode_effective_mode),
        LAYOUT_RECORD(AnprSupport, chnid, vca_support, vca_version),
        LAYOUT_RECORD(PlateWildcards, chnid, filter, enable, cr_count, format),
        LAYOUT_RECORD(AnprResult, result),
        // webcgi/modules/video/snapshot_records.h
        LAYOUT_RECORD(SnapshotScheduleEntry, schedule, reserved),
        LAYOUT_RECORD(SnapshotChannelList, channels, count),
        LAYOUT_RECORD(SnapshotStartStop, action, flags),
        // webcgi/modules/video/osd_records.h
        LAYOUT_RECORD(OsdRecord, cam_id, cam_name, show_name, show_date, show_week, date_format, time_format, date_pos_x, date_pos_y, name_pos_x, name_pos_y, alpha, pad),
        LAYOUT_RECORD(PrivacyMaskArea, area_id, enable, start_x, start_y, area_width, area_height, width, height, fill_color, reserved),
        LAYOUT_RECORD(PrivacyMaskRecord, id, areas),
        LAYOUT_RECORD(CameraMaskArea, area_id, enable, start_x, start_y, area_width, area_height, fill_color, ratio, name),
        LAYOUT_RECORD(CameraPrivacyMask, channel, enable, num, cgi_sdk_flag, sdk_version, max_ptz_zoom_ratio, area_enable, color_list, areas, mosaic_support, mosaic_num, delete_mask, color_support, unused),
        LAYOUT_RECORD(PrivacyMaskSetPayload, channels, zero, masks),
        LAYOUT_RECORD(CameraOsdRecord, ch, enable_text, text_name, textpos, enable_date, datepos, dateformat, font_size, enable_text_sub, text_name_sub, textpos_sub, enable_date_sub, datepos_sub, dateformat_sub, font_size_sub, zero),
        LAYOUT_RECORD(OsdChangedPayload, channel, one, zero),
        LAYOUT_RECORD(CameraMaskAreaPayload, channel, area_id),
        // webcgi/modules/video/people_counting_records.h
        LAYOUT_RECORD(CountingRegion, enable, polygon_x, polygon_y, max_stay_enable, max_stay_value, min_stay_enable, min_stay_value, max_stay_time_enable, max_stay_time_value),
        LAYOUT_RECORD(RegionalCountingRecord, result, chnid, sensitivity, min_obj_x, min_obj_y, min_obj_width, min_obj_height, max_obj_x, max_obj_y, max_obj_width, max_obj_height, regions, reserved),
        // webcgi/modules/video/vca_records.h
        LAYOUT_RECORD(VcaPolygon, polygon_x, polygon_y),
        LAYOUT_RECORD(VcaRegion, enable, zero, time, obj_type, polygons),
        LAYOUT_RECORD(VcaDetectionRecord, chnid, enable, reserved0, sensitivity, time, size, tracks, region, ignore_time, objtype, polygon_x, polygon_y, copy_chn, pad0, region_type, region_scene, regions, reserved1),
        LAYOUT_RECORD(ObjectLeftRegion, left_enable, remove_enable, zero, polygons),
        LAYOUT_RECORD(ObjectLeftRecord, chnid, sensitivity, left_enable, remove_enable, min_time, reserved0, region, polygon_x, polygon_y, copy_chn, pad0, region_type, region_scene, regions, reserved1),
        LAYOUT_RECORD(VcaLine, x1, y1, x2, y2, direction),
        LAYOUT_RECORD(LineCrossingLine, line, reserved),
        LAYOUT_RECORD(LineCrossingRecord, chnid, enable, width, height, lines, objtype, copy_chn, pad0),
        LAYOUT_RECORD(PeopleCountLine, line_enable, auto_reset_enable, direction, show_cnt_enable, start_x, start_y, stop_x, stop_y, auto_reset_weekday, auto_reset_hour, auto_reset_min, auto_reset_sec),
        LAYOUT_RECORD(PeopleCountRecord, chnid, width, height, osd_enable, osd_font_size, osd_text_pos, sensitivity, osd_type, pad0, line_num, lines, copy_chn, pad1),
        LAYOUT_RECORD(VcaBox, min_start_x, min_start_y, min_width, min_height, max_start_x, max_start_y, max_width, max_height),
        LAYOUT_RECORD(VcaSettingsRecord, chnid, vca_type, fps, mode, installation, analysis, width, height, box),
        LAYOUT_RECORD(CameraLine, enable, x1, y1, x2, y2, direction, objtype, sub_lines),
        LAYOUT_RECORD(CameraLineCrossingRecord, chnid, sensitivity, width, height, lines, reserved0, copy_chn, pad0, line_type, line_scene, reserved1),
        LAYOUT_RECORD(CameraVcaSettingsRecord, chnid, vca_type, fps, mode, installation, analysis, width, height, min_start_x, min_start_y, min_width, min_height, max_start_x, max_start_y, max_width, max_height, copy_chn, pad0),
        LAYOUT_RECORD(VcaSupportRecord, chnid, support, type, reserved),
        LAYOUT_RECORD(PeopleCountClear, channel, zero, line, resetdb),
        LAYOUT_RECORD(FisheyeMode, chnid, fishmount, fishdisplay, fishcorrect, result),
        LAYOUT_RECORD(FisheyeCamera, ddns, ipaddr, username, password, port),
        LAYOUT_RECORD(FisheyeCameraSet, camera, transfer, install, display),
        LAYOUT_RECORD(FisheyeCameraCheck, support, transfer, install, display, stream_cnt),
        LAYOUT_RECORD(CameraZoomState, chnid, state, zoom_number),
        // webcgi/modules/video/event_families_records.h
        LAYOUT_RECORD(VideoLossRecord, chnid, enable, tri_alarms, interval, email_enable, email_interval, tri_chn_alarms, pad0, ptz_interval, alarmout_interval, white_interval, audio_id, http_notification_interval),
        LAYOUT_RECORD(AlarmInRecord, id, enable, name, type, tri_channel_mask, tri_alarms, interval, tri_channels, pad0, email_enable, email_interval, tri_snapshot, pad1, tri_chn_alarms, pad2, ptz_interval, alarmout_interval, white_interval, http_notification_interval, email_pic_enable, tri_channels_pic, reserved, audio_id),
        LAYOUT_RECORD(CameraAlarmRecord, cam_id, enable, tri_channel_mask, tri_actions, tri_channels, pad0),
        LAYOUT_RECORD(CameraIoAlarmSet, cam_id, enable, type),
        LAYOUT_RECORD(CameraAudioAlarmSet, cam_id, enable, type, volume, duration, on_event, off_event, ongoing_event),
        LAYOUT_RECORD(CameraIoAlarmState, result, cam_id, enable, type, tri_actions, reserved, tri_channels, pad0),
        LAYOUT_RECORD(CameraAudioAlarmState, result, cam_id, enable, type, volume, duration, on_event, off_event, ongoing_event, tri_actions, reserved, tri_channels, pad0),
        LAYOUT_RECORD(ExceptionTriggerRecord, id, values),
        LAYOUT_RECORD(StoredExceptionHttp, number, params),
        // update/image.h
        LAYOUT_RECORD(upfw_part_record, offset, size, version, load_addr, flag, date, name, crc),
        LAYOUT_RECORD(upfw_image_header, part, build_time, release, reserved),
        // update/bootenv.h
        LAYOUT_RECORD(env_copy, crc, data, flag),
    };
    // The registry is copied rather than sorted in place. The vector behind declared_records()
    // therefore keeps the order in which declarations added themselves, and only the table sees
    // the sorted order.
    std::vector<layout::Record> declared = declared_records();
    // The order in which declarations register follows static initialization, which the x86-64 and
    // ARM builds need not share. Sorting by name gives both builds the same sequence, so their
    // dumps can be compared line by line. The names are compared as std::string_view, byte by
    // byte, because comparing the const char pointers themselves would order them by address. For
    // example, "DiskRecord" sorts before "alarm" because uppercase letters come first in byte
    // order.
    std::sort(declared.begin(), declared.end(),
              [](const layout::Record &a, const layout::Record &b) { return std::string_view(a.name) < b.name; });
    // Declared records follow the hand-written rows, so the output is the fixed hand-written order
    // first and then the declared records alphabetically. layout_dump's final "records N" count is
    // the size of this combined vector, so adding a row or a declaration changes that line in both
    // builds.
    rows.insert(rows.end(), declared.begin(), declared.end());
    return rows;
    }();
    // The reference is to the static vector and stays valid until the program ends. Callers
    // iterate it in place without copying it, and because it is const none of them can reorder or
    // extend it.
    return table;
}

} // namespace layout
