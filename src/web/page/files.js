// The data files, fetched beside the page (one that is not there is left out, and the program's
// start-up names what is missing). The score file is not among them: scores.js keeps it.
import { DATA_FILES, DATA_FOLDER } from './contract.js';

export function createFiles() {
  const dataFiles = Promise.all(
    DATA_FILES.map((name) =>
      fetch(name)
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .then(
          (bytes) => ({ name, bytes }),
          () => ({ name, bytes: null }),
        ),
    ),
  );

  return {
    // Before the program's main: its files in place, its run waiting until they are.
    mount(module) {
      const FS = module.FS;
      module.addRunDependency('moldrake-files');
      dataFiles.then((fetched) => {
        FS.mkdir(DATA_FOLDER);
        for (const file of fetched) {
          if (file.bytes) FS.writeFile(`${DATA_FOLDER}/${file.name}`, new Uint8Array(file.bytes));
        }
        module.removeRunDependency('moldrake-files');
      });
    },
  };
}
