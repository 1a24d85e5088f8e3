// What a test of the real program cannot see on a headless screen. With the
// "shell.box_record" setting naming a file, every message box appends one
// line "<title>\t<text>" to it (line feeds of the text as "\n") and is
// answered with its first button instead of waiting for a click.
#pragma once

void shellInstallSeamsFromSettings();
