#pragma once

class Workspace;

// Makes the command set of every subsystem, in the order in which their
// buttons and menus appear. Each set is a child of the workspace's window
// and lives as long as it; tests find a set with findChild.
void InstallCommandSets(Workspace& workspace);
