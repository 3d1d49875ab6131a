/*
 * Keeps one factory per command id and never stores an empty one, so Create can call whatever it
 * finds unchecked.
 */
#include "model/CCommandRegistry.h"

void CCommandRegistry::Register(int commandId, Factory factory) {
  if (factory) {
    m_factories[commandId] = std::move(factory);
  } else {
    m_factories.erase(commandId);
  }
}

CInteractiveCommand *CCommandRegistry::Create(CommandContext *context, int commandId) const {
  const auto found = m_factories.find(commandId);
  return found != m_factories.end() ? found->second(context, commandId) : nullptr;
}
