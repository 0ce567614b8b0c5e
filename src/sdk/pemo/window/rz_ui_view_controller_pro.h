// RZUiViewControllerPro: how a kit window's host feeds the screen it shows: the data the screen
// presents, and the answer to what the screen asked for. Both messages are optional; a host sends
// one only when responds() says the screen takes it, and answers NO itself for a nil argument.
#pragma once

#include "platform/foundation/value.h"

class RZUiViewControllerPro {
 public:
  enum class Selector { setViewControllerData, setViewControllerResponse };

  virtual ~RZUiViewControllerPro() = default;
  virtual bool responds(Selector /*selector*/) const { return false; }
  // Whether the screen took the value.
  virtual bool setViewControllerData(const ns::Value& /*data*/) { return false; }
  virtual bool setViewControllerResponse(const ns::Value& /*response*/) { return false; }
};
