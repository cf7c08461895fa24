// The program's resources: the string table and the icon.
#pragma once

#include <QIcon>
#include <QString>

inline constexpr int IDS_TITLE = 1;
inline constexpr int IDI_APP_ICON = 118;
inline constexpr int kTitleCapacity = 128;

// Makes the resources of the program's library available; call once first.
void InitResources();
// Entry `id` of the string table, cut to `capacity` - 1 bytes; empty when missing.
QString LoadResourceString(int id, int capacity = kTitleCapacity);
QIcon LoadAppIcon();
