#pragma once
// The factories of interactive commands by command id. A command target starts a command by
// asking the registry for the id the command runs under; an id nobody registered starts nothing,
// so a target's rows can be listed and updated before their commands exist.

#include <functional>
#include <unordered_map>

class CInteractiveCommand;
struct CommandContext;

class CCommandRegistry {
public:
  // Makes the command of the id in the context; the command makes itself the active interactor.
  using Factory = std::function<CInteractiveCommand *(CommandContext *context, int commandId)>;

  // Registers (or replaces) the factory of the id; an empty factory unregisters it.
  void Register(int commandId, Factory factory);
  bool Has(int commandId) const { return m_factories.count(commandId) != 0; }
  // The new command, or null when no factory is registered for the id.
  CInteractiveCommand *Create(CommandContext *context, int commandId) const;

private:
  std::unordered_map<int, Factory> m_factories;
};
