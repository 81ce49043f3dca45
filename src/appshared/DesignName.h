#pragma once
// The design names of controls and menu items are each defined once, as a
// constant made by QUORVEL_DESIGN_NAME(Name): the constant `Name` holds the
// text "Name", so the two cannot drift apart, and every table, menu and
// accessor that needs the name uses the constant.

#define QUORVEL_DESIGN_NAME(Name) inline constexpr char Name[] = #Name
