// Mold_SystemFunction: the template engine's seven built-in modifiers, registered once per process
// by systemFunctionRegister (which UIView(GRVMold) calls before every rendering):
//
//   replace:search:with   every occurrence replaced (the value as it is without both arguments)
//   length                its length in UTF-16 units
//   dateFormat:FORMAT     seconds since 1970 as a date in the device's time zone; %Y %y %m %d %H
//                         %i %s %w stand for year, two-digit year, month, day, hour, minute,
//                         second and weekday (Sunday 0). A format with ":" arrives in pieces and
//                         is joined again.
//   dateOffset:FORMAT     "刚刚", "N分钟前", "N小时前" within twelve hours of now (ns::Clock),
//                         else dateFormat
//   floatFormat:FORMAT    the value as a number through FORMAT when FORMAT is exactly one
//                         floating conversion such as %.2f (literal text and %% around it
//                         allowed); otherwise the value as text
//   default:FALLBACK      the fallback when the value is empty
//   truncate:L:E:M        at most L units (80): a longer value is cut to L minus E's length and E
//                         ("...") is added at the end, or with M set in the middle
//
// Each modifier is a named method of the class (ns::Object::perform) taking {"value", "params"}.
// Every one answers bad input with text; none raises. Threads: as Mold.
#pragma once

#include <memory>

#include "platform/foundation/object.h"
#include "platform/foundation/value.h"

class Mold_SystemFunction : public ns::Object {
  NS_DECLARE_CLASS(Mold_SystemFunction)
 public:
  // Makes the shared instance and registers its modifiers, the first time only.
  static void systemFunctionRegister();
  static std::shared_ptr<Mold_SystemFunction> shareInstance();

  ns::Value replace(const ns::Dictionary& argument) const;
  ns::Value length(const ns::Dictionary& argument) const;
  ns::Value dateFormat(const ns::Dictionary& argument) const;
  ns::Value dateOffset(const ns::Dictionary& argument) const;
  ns::Value floatFormat(const ns::Dictionary& argument) const;
  ns::Value theDefault(const ns::Dictionary& argument) const;
  ns::Value truncate(const ns::Dictionary& argument) const;

  // Lets systemFunctionRegister register again (Mold::resetForTesting empties the registry).
  static void resetForTesting();
};
