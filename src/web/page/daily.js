// `?daily`: the game of the day, the same shapes for every player. The page gives the program the
// UTC date ("YYYY-MM-DD"), from which the program makes the day's seed; the label beside the
// picture names the day the game was given.
export function createDaily(label, asked) {
  return {
    // The date for the program starting now, or '' when the game is not the daily one.
    date() {
      if (!asked) return '';
      const date = new Date().toISOString().slice(0, 10);
      label.textContent = `Daily game ${date}`;
      label.hidden = false;
      return date;
    },
  };
}
