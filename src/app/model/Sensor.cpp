/*
 * Looks up a sensor by id and hashes a sensor by folding its four field hashes into one seed.
 */
#include "app/model/Sensor.h"

namespace tavelin {
namespace {

// Shifting the seed makes order matter, so equal id and name hashes do not cancel as in a plain
// XOR.
void combine(std::size_t& seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

const Sensor* findSensor(const std::vector<Sensor>& sensors, std::string_view sensorID)
{
    // The result points into the caller's vector.
    for (const auto& sensor : sensors)
        if (sensor.id == sensorID)
            return &sensor;
    return nullptr;
}

} // namespace tavelin

std::size_t std::hash<tavelin::Sensor>::operator()(const tavelin::Sensor& sensor) const noexcept
{
    std::size_t seed = std::hash<std::string>{}(sensor.id);
    tavelin::combine(seed, std::hash<std::string>{}(sensor.name));
    tavelin::combine(seed, std::hash<int>{}(static_cast<int>(sensor.group)));
    // +0.0 and -0.0 compare equal, so they must hash alike.
    tavelin::combine(seed, std::hash<double>{}(sensor.value == 0 ? 0.0 : sensor.value));
    return seed;
}
