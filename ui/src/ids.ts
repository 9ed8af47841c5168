const base36 = "0123456789abcdefghijklmnopqrstuvwxyz";

export function randomBase36(length: number): string {
  let text = "";
  while (text.length < length) {
    for (const byte of crypto.getRandomValues(new Uint8Array(length))) {
      // 252 is the largest multiple of 36 that fits a byte; dropping the
      // bytes above it keeps every character equally likely.
      if (byte < 252 && text.length < length) text += base36[byte % 36];
    }
  }
  return text;
}

// "{prefix}_{time in base 36}_{six random base-36 characters}".
export function makeId(prefix: string, now: number = Date.now()): string {
  return `${prefix}_${now.toString(36)}_${randomBase36(6)}`;
}
