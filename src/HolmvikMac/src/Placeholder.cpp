// Removed once the first application source lands.
