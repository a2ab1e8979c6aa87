#include "VumoCaptureSettings.h"

void VumoCaptureSettings::registerCallback(int kind, Callback callback, void *data) {
  std::lock_guard<std::mutex> lock(m_mtxCallback);
  m_callbackList[kind] = Entry{callback, data};
}

VumoCaptureSettings::Entry VumoCaptureSettings::getCallback(int kind) const {
  std::lock_guard<std::mutex> lock(m_mtxCallback);
  const auto it = m_callbackList.find(kind);
  return it == m_callbackList.end() ? Entry{} : it->second;
}
