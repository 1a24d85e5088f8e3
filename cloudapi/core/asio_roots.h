// The asio transfer controls of the process as the cloud API core reaches
// them. (The control's header names the asio message types the way the
// message table does, so only this unit includes it.) Internal to the cloud
// API.
#pragma once

// Adds the folder to the download roots of the KXD account's asio control
// when one runs; nothing otherwise. Any thread; takes the controls' mutex.
void zqvCloudAsioAddDownloadRoot(const char* kxd, const char* folder);
