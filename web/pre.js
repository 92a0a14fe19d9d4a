// Runs inside the program's script before the program starts (emcc --pre-js):
// the settings the page took from its address become the program's
// environment, the program's folder becomes the current directory, and the
// program's own path is where the host layer looks for it.
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  var settings = Module['ombrixSettings'] || {};
  for (var name in settings) ENV[name] = settings[name];
  var dir = Module['ombrixDir'] || '/';
  try {
    FS.mkdir(dir);  // the preloaded files may come after this
  } catch (e) {
  }
  FS.chdir(dir);
  try {
    FS.symlink(dir + '/' + Module['ombrixProgram'], '/proc/self/exe');
  } catch (e) {
  }
}]);
