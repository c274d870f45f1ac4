/*
 * Formats figures through the shared formatted() helper, one fixed pattern per unit, so that
 * rounding and unit spelling are decided here.
 */
#include "ui/common/NumberText.h"

#include "app/dashboard/DisplayFormat.h"

namespace tavelin::numberText {

std::string percent(double percent)
{
    return formatted("%.0f%%", percent);
}

std::string watts(double watts)
{
    return formatted("%.1f W", watts);
}

std::string gigabytes(double gigabytes)
{
    return formatted("%.1f GB", gigabytes);
}

std::string whole(double value)
{
    return formatted("%.0f", value);
}

} // namespace tavelin::numberText
