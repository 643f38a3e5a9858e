#include "modsui/servicejson.h"

#include <cmath>
#include <limits>

qint64 ServiceJson::wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // 2^63 is the first double past the range; it and everything above is refused.
    constexpr double limit = 9223372036854775808.0;
    if (std::floor(number) != number || number >= limit || number < -limit)
        return 0;
    return qint64(number);
}

int ServiceJson::wholeCount(const QJsonValue &value)
{
    const qint64 number = wholeNumber(value);
    return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()
        ? int(number)
        : 0;
}
