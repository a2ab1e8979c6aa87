#pragma once

#include <optional>
#include <vector>

namespace vumo::appdc::script {

// Results dictated by VUMO_APPDC_SCRIPT_* in the scripted test build; always nullopt in
// the product build and for unset variables, which keep the real behaviour.
std::optional<bool> initResult();
std::optional<std::vector<int>> initCodes();
std::optional<unsigned> preferenceSeq();
std::optional<std::vector<int>> preferenceErrors();
std::optional<int> checkResult();

}  // namespace vumo::appdc::script
