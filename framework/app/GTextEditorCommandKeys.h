// The text editor's command keys are the command manager's: the editor asks it which keys its
// commands have and lets it dispatch a pressed key before the edit control sees it.
#pragma once

class ITextEditorCommandKeys;

// The seam over the process's command manager.
ITextEditorCommandKeys& commandManagerKeys();
// Makes it the text editors' seam: each application does at its start, once its start-up hooks ran.
bool installCommandManagerKeys();
