// Where the game keeps what the input code reads and writes, and from where it calls the routines
// whose hooks act for one caller only.
#pragma once

#include <array>
#include <cstdint>

#include "varnok/input/guest/guest_ref.h"

namespace varnok::game {

template <typename T>
using Field = qor::ppc::GuestField<T>;
using Pointer = qor::ppc::GuestPointerField;
using Float3 = std::array<float, 3>;
using Float4 = std::array<float, 4>;

inline constexpr PointerRange kObjects{0x00010000, 0xEFFFFFFF};
inline constexpr PointerRange kLevelObjects{0x00100000, 0xFFEFFFFF, 4};
inline constexpr PointerRange kLevelTexts{kLevelObjects.first, kLevelObjects.last};
inline constexpr PointerRange kWeaponData{0x10000000, 0xEFFFFFFF};
inline constexpr PointerRange kImage{0x82000000, 0x83FFFFFF};

// The first word of an object names its class.
inline constexpr Field<uint32_t> kClass{0};

// Return addresses.
namespace caller {
inline constexpr uint32_t kCameraUpdate = 0x822B28FC;
inline constexpr uint32_t kAimAssist = 0x822B290C;
inline constexpr uint32_t kAimOnFoot = 0x8228C770;
inline constexpr uint32_t kLocalMapping = 0x822644B0;
inline constexpr uint32_t kMainProjection = 0x82294CB0;
inline constexpr uint32_t kSecondProjection = 0x822948E4;
inline constexpr uint32_t kMapIcon = 0x824356FC;
inline constexpr uint32_t kWorldMarker = 0x8246FCE8;
inline constexpr uint32_t kFlagRow = 0x824580EC;
}  // namespace caller

// Looking about on foot. Angles are in radians, their limits in degrees.

namespace look_camera {
inline constexpr Pointer kAimData{0x00};
inline constexpr Field<float> kYaw{0x08};
inline constexpr Field<float> kPitch{0x0C};
inline constexpr Field<float> kZoomBlend{0x30};
inline constexpr Pointer kSecondLimits{0x38};
}  // namespace look_camera

namespace aim_data {
inline constexpr Field<float> kZoomScale{0x14};
}  // namespace aim_data

namespace second_limits {
inline constexpr Field<float> kHighestPitch{0x0C};
inline constexpr Field<float> kLowestPitch{0x10};
}  // namespace second_limits

namespace look_settings {
inline constexpr Field<float> kTimeStep{0x00};
inline constexpr Field<float> kHighestPitch{0x14};
inline constexpr Field<float> kLowestPitch{0x18};
inline constexpr Field<uint8_t> kArmed{0x54};
}  // namespace look_settings

namespace mover {
inline constexpr Field<float> kYaw{0x0C};
inline constexpr Field<float> kPitch{0x10};
}  // namespace mover

namespace soldier {
// Of the member on which the angles are read.
inline constexpr uint32_t kAimOffset = 0x120;
inline constexpr Field<Float3> kPosition{0x2E0};
inline constexpr Field<uint8_t> kState{0x3F8};
inline constexpr uint8_t kOnFootBit = 0x04;
}  // namespace soldier

// From the pad to what it means in a seat.

inline constexpr uint32_t kLookYawConcept = 4;
inline constexpr uint32_t kPitchConcept = 5;
inline constexpr uint32_t kYawConcept = 6;

namespace concepts {
using Analog = std::array<float, 8>;
inline constexpr Field<Analog> kAllAnalog{0x08};
inline constexpr Field<float> kAnalog{kAllAnalog.offset};
// A bit for each concept: for the analog ones that the seat binds, for the others that are down.
inline constexpr Field<uint64_t> kBits{0x78};
inline constexpr uint32_t kCount = 40;
inline constexpr Field<uint8_t> kAnalogBindings{0x7F};
inline constexpr uint8_t kThrottleBit = 0x01;
inline constexpr uint8_t kFireBit = 0x80;
inline constexpr Field<float> kTickLength{0x80};
inline constexpr Field<uint32_t> kEntry{0x9C};
}  // namespace concepts

namespace mapper {
inline constexpr qor::ppc::GuestGlobal<uint32_t> kMappingMethod{0x8200E4AC};
inline constexpr Pointer kMapping{0x0C};
}  // namespace mapper

namespace mapping {
// A list with an entry for each concept, which begins with the list of its bindings.
inline constexpr uint32_t kEntriesOffset = 0x04;
inline constexpr uint32_t kEntrySize = 16;
}  // namespace mapping

namespace binding {
inline constexpr Pointer kName{0};
inline constexpr Field<uint32_t> kInput{4};
inline constexpr uint32_t kSize = 8;
}  // namespace binding

namespace controllable {
inline constexpr Field<uint32_t> kScheme{0x100};
inline constexpr uint32_t kDrivenScheme = 2;
inline constexpr uint32_t kPlaneScheme = 3;
}  // namespace controllable

namespace turning_part {
inline constexpr Pointer kData{0x18};
}  // namespace turning_part

namespace turning_data {
inline constexpr Field<float> kLowerLimit{0x14};
inline constexpr Field<float> kUpperLimit{0x18};
// Tuned for 30 ticks a second.
inline constexpr Field<float> kDrive{0x20};
inline constexpr Field<uint8_t> kIsLimited{0x2C};
inline constexpr Field<uint32_t> kConcept{0x34};
inline constexpr Field<uint8_t> kIsLinear{0x44};
}  // namespace turning_data

// The view and the weapon in it.

namespace view {
inline constexpr Field<Float3> kRight{0x40};
inline constexpr Field<Float3> kUp{0x50};
inline constexpr Field<Float3> kBack{0x60};
inline constexpr Field<Float3> kPosition{0x70};
}  // namespace view

namespace viewer {
inline constexpr Pointer kZoomState{0xE0};
}  // namespace viewer

namespace zoom_state {
inline constexpr Field<float> kOwnDegrees{0x28};
inline constexpr Field<float> kDegrees{0x30};
}  // namespace zoom_state

namespace weapon {
inline constexpr Pointer kData{0x04};
}  // namespace weapon

namespace weapon_data {
inline constexpr Pointer kNameBegin{0x0C};
inline constexpr Pointer kNameEnd{0x10};
inline constexpr Pointer kZoomData{0xE4};
}  // namespace weapon_data

namespace zoom_data {
inline constexpr Field<uint32_t> kLevelCount{0x50};
inline constexpr Pointer kLevels{0x58};
}  // namespace zoom_data

namespace zoom_level {
// 0 for none.
inline constexpr Field<uint32_t> kBlurFilter{0x30};
}  // namespace zoom_level

// The level, its players and its map.

namespace level {
inline constexpr qor::ppc::GuestGlobal<uint32_t> kCurrent{0x82AF3AE0};
inline constexpr Pointer kObjectStore{0x04};
}  // namespace level

namespace object_store {
// A list for each kind of object.
inline constexpr Pointer kLists{0x30A4};
inline constexpr uint32_t kListSize = 16;
inline constexpr qor::ppc::GuestGlobal<uint16_t> kCapturePointKind{0x82D54904};
}  // namespace object_store

namespace capture_point {
inline constexpr uint32_t kType = 0x8200AD70;
inline constexpr Pointer kComponent{0x14};
inline constexpr Field<uint32_t> kOwner{0x78};
}  // namespace capture_point

namespace capture_component {
inline constexpr uint32_t kType = 0x8205CF60;
inline constexpr Field<Float3> kPosition{0x60};
inline constexpr Field<int32_t> kId{0xA4};
inline constexpr Pointer kName{0x11C};
inline constexpr Field<uint8_t> kIsShown{0x12E};
inline constexpr Field<uint8_t> kIsBase{0x135};
}  // namespace capture_component

namespace players {
inline constexpr qor::ppc::GuestGlobal<uint32_t> kCurrent{0x82AF3AE4};
inline constexpr uint32_t kListOffset = 0x98;
inline constexpr Pointer kLocal{0xB8};
}  // namespace players

namespace player {
inline constexpr Field<std::array<uint32_t, 2>> kClasses{0x00};
inline constexpr std::array<uint32_t, 2> kTypes{0x8200C960, 0x8200C94C};
inline constexpr Field<uint32_t> kTeam{0x30};
inline constexpr Field<uint32_t> kSquad{0x34};
inline constexpr Field<uint32_t> kVehicle{0x130};
inline constexpr Field<uint32_t> kSeat{0x134};
inline constexpr Pointer kEntity{0x138};
inline constexpr uint32_t kNoSquad = 24;
}  // namespace player

namespace entity {
inline constexpr uint32_t kType = 0x82007518;
inline constexpr Field<Float3> kMotion{0x3C0};
inline constexpr Field<Float3> kPosition{0x3D0};
}  // namespace entity

namespace map_element {
// It lies before the member that the map's loop points to.
inline constexpr int32_t kPositionOffset = -0x30;
}  // namespace map_element

namespace map_object {
inline constexpr Field<Float3> kPosition{0x70};
}  // namespace map_object

namespace world_marker {
inline constexpr Field<Float3> kPosition{0x40};
}  // namespace world_marker

}  // namespace varnok::game
