-- 1 lets the console keys and the debug outlines (ScrollLock) work; 2 adds the debug camera.
DEBUG_LEVEL = 1
