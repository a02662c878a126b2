#pragma once

class QWidget;

// The gallery section of menus, tool tips and the button variants.
QWidget *buildMenuSection(QWidget *parent);
