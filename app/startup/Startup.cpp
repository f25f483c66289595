// Start-up sequence (filled in with the application object).
