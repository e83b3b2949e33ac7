#include "Platform/Foundation/Diagnostics.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace foundation {

namespace {

// The info lines kept for a handler are few (one per subsystem at most in practice); beyond this bound
// the oldest give way.
constexpr std::size_t kKeptLinesLimit = 64;

struct Kept {
  std::string subsystem;
  std::string message;
};

struct DiagnosticsState {
  std::mutex mutex;
  std::shared_ptr<const DiagnosticHandler> handler;
  std::vector<Kept> kept;
};

DiagnosticsState& state() {
  static auto* instance = new DiagnosticsState();
  return *instance;
}

}  // namespace

void reportDiagnostic(DiagnosticLevel level, const std::string& subsystem, const std::string& message) {
  std::shared_ptr<const DiagnosticHandler> handler;
  {
    std::lock_guard lock(state().mutex);
    handler = state().handler;
    if (!handler && level == DiagnosticLevel::info) {
      if (state().kept.size() == kKeptLinesLimit) state().kept.erase(state().kept.begin());
      state().kept.push_back({subsystem, message});
      return;
    }
  }
  if (handler) {
    (*handler)(level, subsystem, message);
    return;
  }
  std::fprintf(stderr, "warning: %s: %s\n", subsystem.c_str(), message.c_str());
  std::fflush(stderr);
}

void setDiagnosticHandler(DiagnosticHandler handler) {
  std::shared_ptr<const DiagnosticHandler> connected;
  std::vector<Kept> kept;
  {
    std::lock_guard lock(state().mutex);
    state().handler = handler ? std::make_shared<const DiagnosticHandler>(std::move(handler)) : nullptr;
    connected = state().handler;
    if (connected) kept = std::exchange(state().kept, {});
  }
  for (const auto& line : kept) (*connected)(DiagnosticLevel::info, line.subsystem, line.message);
}

}  // namespace foundation
