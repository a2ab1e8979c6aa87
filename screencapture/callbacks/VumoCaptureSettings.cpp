#include "VumoCaptureSettings.h"

#include "screencapture/callbacks/callback_gate.h"

VumoCaptureSettings::VumoCaptureSettings() : m_gate(std::make_unique<CallbackGate>()) {}

VumoCaptureSettings::~VumoCaptureSettings() = default;

void VumoCaptureSettings::registerCallback(int kind, Callback callback, void *data) {
  std::lock_guard<std::mutex> lock(m_mtxCallback);
  m_callbackList[kind] = Entry{callback, data};
}

VumoCaptureSettings::Entry VumoCaptureSettings::getCallback(int kind) const {
  std::lock_guard<std::mutex> lock(m_mtxCallback);
  const auto it = m_callbackList.find(kind);
  return it == m_callbackList.end() ? Entry{} : it->second;
}

void VumoCaptureSettings::passEntry(int kind, void (*withEntry)(const Entry &, void *), void *context) const {
  // Looked up inside the gate: a function switched off or a registry closed before the call never runs.
  m_gate->pass([&] { withEntry(getCallback(kind), context); });
}

void VumoCaptureSettings::close() { m_gate->close(); }
