// Script functions the game links in. SDL, built outside the toolchain, calls helpers of the
// toolchain's that nothing else pulls in: the one that resumes sound at the first click or touch
// (browsers start it suspended) and dynCall.
mergeInto(LibraryManager.library, {
  zentrel_link_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  zentrel_link_sdl_helpers: function () {},
});
