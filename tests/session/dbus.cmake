# Stand-in D-Bus services on a private bus.
