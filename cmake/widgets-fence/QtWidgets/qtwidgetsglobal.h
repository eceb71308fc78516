// Every Qt Widgets header includes this one first. The core library sees this copy in its place,
// so a widget include in core code fails at once instead of linking by accident.
#error "The core library must not use Qt Widgets; put widget code in a ui/ folder."
