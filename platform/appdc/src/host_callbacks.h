#pragma once

#include "callback_slot.h"
#include "vumo_appdc.h"

namespace vumo::appdc {

// The host's registrations; they outlive every init/uninit cycle.
struct HostCallbacks {
  CallbackSlot<vumo_appdc_init_cb> init;
  CallbackSlot<vumo_appdc_preference_cb> preference;
  CallbackSlot<vumo_appdc_update_check_cb> updateCheck;
};

}  // namespace vumo::appdc
