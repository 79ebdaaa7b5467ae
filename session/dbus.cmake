# The session manager, the desktop portal and logind over D-Bus.
