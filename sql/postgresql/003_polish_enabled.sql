-- The user's choice of polishing ("精细优化") after the exchange trips. Existing users get it on
-- as new ones do: polishing only raises the evaluation of the user's own settings, so nobody's
-- division gets worse by it, and it can be switched off in the program.
ALTER TABLE "Users" ADD COLUMN "PolishEnabled" boolean NOT NULL DEFAULT true;
